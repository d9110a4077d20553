#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <imgui.h>
#include <imgui_internal.h>

#include "platform/fonts.h"
#include "platform/frame_skip.h"
#include "platform/opaque_images.h"
#include "platform/session_bus.h"

namespace {

class FrameSkipTest : public ::testing::Test {
 protected:
  FrameSkipTest() {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().DisplaySize = ImVec2(400, 300);
    build_fonts(1.0f);
  }
  ~FrameSkipTest() override { ImGui::DestroyContext(); }

  // One headless frame drawing `body` into a fixed window; its draw data.
  ImDrawData* frame(const std::function<void(ImDrawList*)>& body) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin("##view", nullptr, ImGuiWindowFlags_NoDecoration);
    body(ImGui::GetWindowDrawList());
    ImGui::End();
    ImGui::Render();
    return ImGui::GetDrawData();
  }

  // Builds frames of `body` the way the window's loop does, until the skip
  // lets it rest: how many it built and how many it showed.
  struct Run {
    int built = 0;
    int shown = 0;
  };
  Run run(const std::function<void(ImDrawList*)>& body, bool unsettled = false) {
    Run result;
    FrameVerdict verdict;
    do {
      verdict = skip_.judge(frame(body), unsettled && result.built == 0, false);
      ++result.built;
      result.shown += verdict.present;
    } while (verdict.again && result.built < 100);
    return result;
  }

  FrameSkip skip_;
};

ImTextureID texture_id(std::uintptr_t n) { return reinterpret_cast<ImTextureID>(n); }

}  // namespace

TEST_F(FrameSkipTest, ShowsTheFrameThatSettledWhenItDiffersFromTheWindow) {
  const auto page = [](ImTextureID texture, float top, ImU32 tint) {
    return [=](ImDrawList* draw) {
      draw->AddRectFilled(ImVec2(10, top), ImVec2(200, top + 250), IM_COL32_WHITE);
      draw->AddImage(texture, ImVec2(12, top + 2), ImVec2(198, top + 248), ImVec2(0, 0), ImVec2(1, 1), tint);
      draw->AddText(ImVec2(220, 20), IM_COL32_BLACK, "page 1 of 9");
    };
  };
  // The first frame has nothing to compare with: the next one, the same,
  // settles and is shown. The same frame again is built once and not shown.
  const Run first = run(page(texture_id(1), 20, IM_COL32_WHITE));
  EXPECT_EQ(first.built, 2);
  EXPECT_EQ(first.shown, 1);
  const Run same = run(page(texture_id(1), 20, IM_COL32_WHITE));
  EXPECT_EQ(same.built, 1);
  EXPECT_EQ(same.shown, 0);

  struct Case {
    const char* what;
    std::function<void(ImDrawList*)> body;
  };
  const std::vector<Case> changes = {
      {"another texture", page(texture_id(2), 20, IM_COL32_WHITE)},
      {"moved a pixel", page(texture_id(2), 21, IM_COL32_WHITE)},
      {"another colour", page(texture_id(2), 21, IM_COL32(250, 250, 250, 255))},
      {"a clip rectangle",
       [&](ImDrawList* draw) {
         draw->PushClipRect(ImVec2(0, 0), ImVec2(100, 100));
         page(texture_id(2), 21, IM_COL32(250, 250, 250, 255))(draw);
         draw->PopClipRect();
       }},
      {"nothing drawn", [](ImDrawList*) {}},
  };
  for (const Case& change : changes) {
    const Run changed = run(change.body);
    EXPECT_EQ(changed.built, 2) << change.what;
    EXPECT_EQ(changed.shown, 1) << change.what;
    EXPECT_EQ(run(change.body).shown, 0) << change.what << ", the second time";
  }

  // A frame whose drawing is overtaken by the next one (a value the layout
  // moved after the bar had drawn it) is not shown: only the settled one is.
  int step = 0;
  const auto settles_late = [&](ImDrawList* draw) {
    draw->AddText(ImVec2(20, 20), IM_COL32_BLACK, step == 0 ? "page 1" : "page 2");
    step = 1;
  };
  const Run late = run(settles_late);
  EXPECT_EQ(late.built, 3);
  EXPECT_EQ(late.shown, 1);
}

TEST_F(FrameSkipTest, UnsettledNeverEndingAndAnimatedFrames) {
  const auto still = [](ImDrawList* draw) { draw->AddText(ImVec2(20, 20), IM_COL32_BLACK, "still"); };
  run(still);
  // A frame that drew nothing new but asks for the next one (its actions ran
  // after it was drawn) gets it; the next, unchanged, shows nothing.
  const Run asked = run(still, true);
  EXPECT_EQ(asked.built, 2);
  EXPECT_EQ(asked.shown, 0);

  // Something that draws differently every time is shown after a bounded
  // number of frames, and the loop then rests.
  int n = 0;
  const Run restless = run([&](ImDrawList* draw) {
    draw->AddText(ImVec2(20, 20), IM_COL32_BLACK, std::to_string(++n).c_str());
  });
  EXPECT_EQ(restless.built, kMostFramesUntilSettled);
  EXPECT_EQ(restless.shown, 1);

  // An animation is shown frame by frame; its clock brings the next one.
  for (int i = 0; i < 3; ++i) {
    const FrameVerdict verdict = skip_.judge(frame([&](ImDrawList* draw) {
      draw->AddCircle(ImVec2(50, 50), 10.0f + static_cast<float>(i), IM_COL32_BLACK);
    }), false, true);
    EXPECT_TRUE(verdict.present) << i;
    EXPECT_FALSE(verdict.again) << i;
  }
}

TEST_F(FrameSkipTest, ForcedPresentsAndNewTextures) {
  const auto body = [](ImDrawList* draw) { draw->AddImage(texture_id(5), ImVec2(0, 0), ImVec2(50, 50)); };
  run(body);
  // An exposed window must be drawn again, once.
  skip_.force();
  EXPECT_EQ(run(body).shown, 1);
  EXPECT_EQ(run(body).shown, 0);

  // A texture made under the same id may carry new pixels.
  struct SameId : TextureMaker {
    Texture create_texture(std::uint32_t w, std::uint32_t h, const std::uint8_t*) override {
      return Texture(texture_id(5), w, h, {});
    }
  } maker;
  TexturesThatForce textures(maker, skip_);
  const std::uint8_t pixel[4] = {1, 2, 3, 4};
  Texture made = textures.create_texture(1, 1, pixel);
  EXPECT_EQ(made.id(), texture_id(5));
  EXPECT_EQ(run(body).shown, 1);
  EXPECT_EQ(run(body).shown, 0);

  // A draw callback's effect cannot be compared: such a frame never counts
  // as settled, and is shown once the loop gives up on it.
  const auto with_callback = [](ImDrawList* draw) {
    draw->AddCallback([](const ImDrawList*, const ImDrawCmd*) {}, nullptr);
    draw->AddImage(texture_id(5), ImVec2(0, 0), ImVec2(50, 50));
  };
  const Run uncomparable = run(with_callback);
  EXPECT_EQ(uncomparable.built, kMostFramesUntilSettled);
  EXPECT_EQ(uncomparable.shown, 1);
  EXPECT_EQ(run(body).shown, 1);
  EXPECT_EQ(run(body).shown, 0);

  // The opaque-image callbacks depend on their data alone: compared like the rest.
  const auto opaque = [](void* nearest) {
    return [=](ImDrawList* draw) {
      draw->AddCallback(opaque_image_begin, nearest);
      draw->AddImage(texture_id(5), ImVec2(0, 0), ImVec2(50, 50));
      draw->AddCallback(opaque_image_end, nearest);
    };
  };
  EXPECT_EQ(run(opaque(nullptr)).shown, 1);
  EXPECT_EQ(run(opaque(nullptr)).shown, 0);
  EXPECT_EQ(run(opaque(texture_id(5))).shown, 1);
  EXPECT_EQ(run(opaque(texture_id(5))).shown, 0);
}

TEST(SessionBus, PresentWithAnAddressOrTheUserSocket) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quillora-bus-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(session_bus_present("unix:path=/run/user/1000/bus", nullptr));
  EXPECT_FALSE(session_bus_present(nullptr, nullptr));
  EXPECT_FALSE(session_bus_present("", dir.c_str()));
  EXPECT_FALSE(session_bus_present(nullptr, "relative/dir"));
  // A plain file named "bus" is not a bus.
  { std::FILE* f = std::fopen((dir / "bus").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  EXPECT_FALSE(session_bus_present(nullptr, dir.c_str()));
  std::filesystem::remove(dir / "bus");
  // A listening socket is.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (dir / "bus").string();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::copy(path.begin(), path.end(), address.sun_path);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_TRUE(session_bus_present(nullptr, dir.c_str()));
  close(fd);
  std::filesystem::remove_all(dir);
}

TEST_F(FrameSkipTest, TheToolkitAwaitsTheFrameThatCarriesOutARequest) {
  const auto with_list = [](bool open) {
    return [open](ImDrawList*) {
      if (!open) return;
      ImGui::Begin("##list", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
      ImGui::TextUnformatted("an option");
      ImGui::End();
    };
  };
  frame(with_list(false));
  EXPECT_TRUE(toolkit_awaits_frame());  // the view itself, in its first frame
  frame(with_list(false));
  EXPECT_FALSE(toolkit_awaits_frame());
  frame(with_list(true));
  EXPECT_TRUE(toolkit_awaits_frame());
  EXPECT_TRUE(ImGui::FindWindowByName("##list")->Hidden);  // measured, not drawn yet
  frame(with_list(true));
  EXPECT_FALSE(toolkit_awaits_frame());
  EXPECT_FALSE(ImGui::FindWindowByName("##list")->Hidden);

  // A field asked to take the keyboard focus has it from the next frame on.
  std::string text;
  const auto field = [&](bool focus) {
    return [&, focus](ImDrawList*) {
      if (focus) ImGui::SetKeyboardFocusHere();
      char buffer[16] = "";
      ImGui::InputText("##field", buffer, sizeof buffer);
    };
  };
  frame(field(false));
  EXPECT_FALSE(toolkit_awaits_frame());
  frame(field(true));
  EXPECT_TRUE(toolkit_awaits_frame());
  EXPECT_FALSE(ImGui::IsAnyItemActive());
  frame(field(false));
  EXPECT_TRUE(ImGui::IsAnyItemActive());
  frame(field(false));
  EXPECT_FALSE(toolkit_awaits_frame());

  // A scroll asked for inside a window moves it at the next frame's start.
  const auto tall = [](bool scroll) {
    return [scroll](ImDrawList*) {
      ImGui::BeginChild("##tall", ImVec2(100, 100));
      ImGui::Dummy(ImVec2(50, 1000));
      if (scroll) ImGui::SetScrollY(300);
      ImGui::EndChild();
    };
  };
  frame(tall(false));
  frame(tall(false));
  EXPECT_FALSE(toolkit_awaits_frame());
  frame(tall(true));
  EXPECT_TRUE(toolkit_awaits_frame());
  frame(tall(false));
  EXPECT_FALSE(toolkit_awaits_frame());

  // A button's press and its release: what it does when clicked runs after
  // it was drawn, so each of the two frames asks for the next. Held still,
  // it asks for none.
  bool clicked = false;
  const auto button = [&](ImDrawList*) { clicked = ImGui::Button("##button", ImVec2(80, 30)) || clicked; };
  ImGui::GetIO().MousePos = ImVec2(30, 20);
  frame(button);
  frame(button);
  EXPECT_FALSE(toolkit_awaits_frame());
  ImGui::GetIO().MouseDown[0] = true;
  frame(button);
  EXPECT_TRUE(toolkit_awaits_frame());
  frame(button);
  EXPECT_FALSE(toolkit_awaits_frame());
  ImGui::GetIO().MouseDown[0] = false;
  frame(button);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(toolkit_awaits_frame());
  frame(button);
  EXPECT_FALSE(toolkit_awaits_frame());
}
