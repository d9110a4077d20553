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

  FrameSkip skip_;
};

ImTextureID texture_id(std::uintptr_t n) { return reinterpret_cast<ImTextureID>(n); }

}  // namespace

TEST_F(FrameSkipTest, PresentsOnlyWhatChanged) {
  const auto page = [](ImTextureID texture, float top, ImU32 tint) {
    return [=](ImDrawList* draw) {
      draw->AddRectFilled(ImVec2(10, top), ImVec2(200, top + 250), IM_COL32_WHITE);
      draw->AddImage(texture, ImVec2(12, top + 2), ImVec2(198, top + 248), ImVec2(0, 0), ImVec2(1, 1), tint);
      draw->AddText(ImVec2(220, 20), IM_COL32_BLACK, "page 1 of 9");
    };
  };
  // The first frame is always presented, the same frame again is not.
  EXPECT_TRUE(skip_.needs_present(frame(page(texture_id(1), 20, IM_COL32_WHITE))));
  EXPECT_FALSE(skip_.needs_present(frame(page(texture_id(1), 20, IM_COL32_WHITE))));
  EXPECT_FALSE(skip_.needs_present(frame(page(texture_id(1), 20, IM_COL32_WHITE))));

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
    EXPECT_TRUE(skip_.needs_present(frame(change.body))) << change.what;
    EXPECT_FALSE(skip_.needs_present(frame(change.body))) << change.what << ", the second time";
  }
}

TEST_F(FrameSkipTest, ForcedPresentsAndNewTextures) {
  const auto body = [](ImDrawList* draw) { draw->AddImage(texture_id(5), ImVec2(0, 0), ImVec2(50, 50)); };
  EXPECT_TRUE(skip_.needs_present(frame(body)));
  // An exposed window must be drawn again, once.
  skip_.force();
  EXPECT_TRUE(skip_.needs_present(frame(body)));
  EXPECT_FALSE(skip_.needs_present(frame(body)));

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
  EXPECT_TRUE(skip_.needs_present(frame(body)));
  EXPECT_FALSE(skip_.needs_present(frame(body)));

  // A draw callback's effect cannot be compared: such frames are always drawn.
  const auto with_callback = [](ImDrawList* draw) {
    draw->AddCallback([](const ImDrawList*, const ImDrawCmd*) {}, nullptr);
    draw->AddImage(texture_id(5), ImVec2(0, 0), ImVec2(50, 50));
  };
  EXPECT_TRUE(skip_.needs_present(frame(with_callback)));
  EXPECT_TRUE(skip_.needs_present(frame(with_callback)));
  EXPECT_TRUE(skip_.needs_present(frame(body)));
  EXPECT_FALSE(skip_.needs_present(frame(body)));

  // The opaque-image callbacks depend on their data alone: compared like the rest.
  const auto opaque = [](void* nearest) {
    return [=](ImDrawList* draw) {
      draw->AddCallback(opaque_image_begin, nearest);
      draw->AddImage(texture_id(5), ImVec2(0, 0), ImVec2(50, 50));
      draw->AddCallback(opaque_image_end, nearest);
    };
  };
  EXPECT_TRUE(skip_.needs_present(frame(opaque(nullptr))));
  EXPECT_FALSE(skip_.needs_present(frame(opaque(nullptr))));
  EXPECT_TRUE(skip_.needs_present(frame(opaque(texture_id(5)))));
  EXPECT_FALSE(skip_.needs_present(frame(opaque(texture_id(5)))));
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

TEST_F(FrameSkipTest, AWindowThatAppearsAsksForTheFrameThatDrawsIt) {
  const auto with_list = [](bool open) {
    return [open](ImDrawList*) {
      if (!open) return;
      ImGui::Begin("##list", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
      ImGui::TextUnformatted("an option");
      ImGui::End();
    };
  };
  frame(with_list(false));
  EXPECT_TRUE(window_appeared());  // the view itself, in its first frame
  frame(with_list(false));
  EXPECT_FALSE(window_appeared());
  frame(with_list(true));
  EXPECT_TRUE(window_appeared());
  EXPECT_TRUE(ImGui::FindWindowByName("##list")->Hidden);  // measured, not drawn yet
  frame(with_list(true));
  EXPECT_FALSE(window_appeared());
  EXPECT_FALSE(ImGui::FindWindowByName("##list")->Hidden);
}
