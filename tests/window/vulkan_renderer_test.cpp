// The Vulkan back end on its own, in a real SDL window on a private Xvfb,
// drawn by Mesa's software Vulkan driver.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/renderer.h"
#include "support/harness.h"
#include "x_session.h"

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

Rgb pixel_at(const RgbaPixels& shot, int x, int y) {
  const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
  return {p[0], p[1], p[2]};
}

long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// The window background the test UI paints, and the texture it shows.
constexpr Rgb background{51, 102, 153};
constexpr int image_x = 20, image_y = 20, image_size = 64;
constexpr int text_y = 120;

// Quadrants: red, green, blue, and white at half alpha (which must blend over
// the background as straight alpha does).
std::vector<std::uint8_t> quadrant_pixels() {
  std::vector<std::uint8_t> rgba(image_size * image_size * 4);
  for (int y = 0; y < image_size; ++y)
    for (int x = 0; x < image_size; ++x) {
      std::uint8_t* p = &rgba[(y * image_size + x) * 4];
      int quadrant = (y >= image_size / 2) * 2 + (x >= image_size / 2);
      const std::uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};
      std::copy(colours[quadrant], colours[quadrant] + 4, p);
    }
  return rgba;
}

Rgb blended_white_half() {
  auto mix = [](int c) { return (255 * 128 + c * 127 + 127) / 255; };
  return {mix(background.r), mix(background.g), mix(background.b)};
}

bool close_to(Rgb a, Rgb b, int tolerance = 4) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string describe(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

class VulkanRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_.emplace("DISPLAY", x_.display());
    wayland_.emplace("WAYLAND_DISPLAY", std::nullopt);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    sdl_ready_ = true;
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetStyle().Colors[ImGuiCol_WindowBg] =
        ImVec4(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, 1.0f);
  }

  void TearDown() override {
    if (renderer_) renderer_->shutdown();
    renderer_.reset();
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_ready_) SDL_Quit();
  }

  // A window with the Vulkan renderer running in it.
  void open(int width, int height) {
    renderer_ = make_vulkan_renderer();
    window_ = SDL_CreateWindow("vulkan test", 0, 0, width, height, SDL_WINDOW_SHOWN | renderer_->window_flags());
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    auto ready = renderer_->init(window_);
    ASSERT_TRUE(ready.has_value()) << ready.error().to_string();
  }

  // One frame: a borderless window over the whole display running `ui`.
  void frame(const std::function<void()>& ui) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    renderer_->new_frame();
    ImGui::NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ui();
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::Render();
    renderer_->render(ImGui::GetDrawData());
  }

  void draw_test_ui(const Texture& texture) {
    ImGui::SetCursorPos(ImVec2(image_x, image_y));
    ImGui::Image(texture.id(), ImVec2(image_size, image_size));
    ImGui::SetCursorPos(ImVec2(image_x, text_y));
    ImGui::Text("Quillora draws this line of text");
  }

  // The window's X11 id, found by its title as xdotool sees it.
  std::string x11_window() {
    if (x11_window_.empty()) {  // searched again while the window is not mapped yet
      xtest::Output found =
          xtest::run_tool({"xdotool", "search", "--onlyvisible", "--name", "^vulkan test$"}, x_.display());
      x11_window_ = found.out.substr(0, found.out.find('\n'));
    }
    return x11_window_;
  }

  // What is wrong with the screenshot, or "" when the test UI is on it.
  std::string check_screen(const std::optional<RgbaPixels>& screen, int width, int height) {
    if (!screen) return "no screenshot";
    const RgbaPixels& shot = *screen;
    if (shot.width != width || shot.height != height)
      return "screenshot is " + std::to_string(shot.width) + "x" + std::to_string(shot.height);
    const int q = image_size / 4;
    struct Probe {
      int x, y;
      Rgb want;
    } probes[] = {
        {image_x + q, image_y + q, {255, 0, 0}},
        {image_x + 3 * q, image_y + q, {0, 255, 0}},
        {image_x + q, image_y + 3 * q, {0, 0, 255}},
        {image_x + 3 * q, image_y + 3 * q, blended_white_half()},
        {image_x + image_size + 10, image_y + 10, background},
        // The far corner shows the swapchain covers the whole window.
        {width - 5, height - 5, background},
    };
    for (const Probe& p : probes) {
      Rgb got = pixel_at(shot, p.x, p.y);
      if (!close_to(got, p.want))
        return "pixel (" + std::to_string(p.x) + "," + std::to_string(p.y) + ") is " + describe(got) + ", expected " +
               describe(p.want);
    }
    // The text line: some of its pixels are bright glyph pixels.
    int glyph_pixels = 0;
    for (int y = text_y; y < text_y + 16; ++y)
      for (int x = image_x; x < image_x + 200; ++x)
        if (pixel_at(shot, x, y).r > 200 && pixel_at(shot, x, y).g > 200) ++glyph_pixels;
    if (glyph_pixels < 50) return "the text line has " + std::to_string(glyph_pixels) + " glyph pixels";
    return "";
  }

  // Draws until the screenshot shows the test UI (presentation is asynchronous), or gives up.
  std::string draw_until_shown(const Texture& texture, int width, int height) {
    std::string problem = "no screenshot";
    xtest::poll_until([&] {
      frame([&] { draw_test_ui(texture); });
      const std::string window = x11_window();
      problem = window.empty() ? "the window is not mapped"
                               : check_screen(xtest::screenshot(x_.display(), window), width, height);
      return problem.empty();
    });
    return problem;
  }

  xtest::XServer x_;
  std::string x11_window_;
  std::optional<testing_support::ScopedEnv> display_;
  std::optional<testing_support::ScopedEnv> wayland_;
  bool sdl_ready_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

TEST_F(VulkanRendererTest, DrawsTexturesAndTextAndKeepsDrawingAfterResize) {
  ASSERT_NO_FATAL_FAILURE(open(400, 300));
  EXPECT_STREQ(renderer_->name(), "Vulkan");
  std::vector<std::uint8_t> pixels = quadrant_pixels();
  Texture texture = renderer_->create_texture(image_size, image_size, pixels.data());
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture.width(), std::uint32_t(image_size));

  EXPECT_EQ(draw_until_shown(texture, 400, 300), "");
  EXPECT_NE(ImGui::GetIO().Fonts->TexID, nullptr);  // the atlas is a texture of ours too

  SDL_SetWindowSize(window_, 640, 480);
  EXPECT_EQ(draw_until_shown(texture, 640, 480), "");
  SDL_SetWindowSize(window_, 320, 240);
  EXPECT_EQ(draw_until_shown(texture, 320, 240), "");
}

TEST_F(VulkanRendererTest, EmptyTextureRequestsGiveNoTexture) {
  ASSERT_NO_FATAL_FAILURE(open(200, 150));
  std::uint8_t pixel[4] = {1, 2, 3, 4};
  EXPECT_FALSE(renderer_->create_texture(0, 1, pixel));
  EXPECT_FALSE(renderer_->create_texture(1, 0, pixel));
  EXPECT_FALSE(renderer_->create_texture(1, 1, nullptr));
  EXPECT_FALSE(renderer_->create_texture(1u << 20, 1, pixel));  // beyond any device's limit
  EXPECT_TRUE(renderer_->create_texture(1, 1, pixel));
}

// Each texture is drawn and released while its frame may still be on the
// device; released textures must really go, and the frames keep drawing.
TEST_F(VulkanRendererTest, ReleasedTexturesAreFreedOverManyFrames) {
  ASSERT_NO_FATAL_FAILURE(open(640, 480));
  constexpr int side = 512;  // 1 MiB each: 200 leaked would be 200 MiB
  std::vector<std::uint8_t> pixels(side * side * 4, 200);
  long baseline = 0;
  for (int i = 0; i < 200; ++i) {
    Texture texture = renderer_->create_texture(side, side, pixels.data());
    ASSERT_TRUE(texture) << "texture " << i;
    frame([&] { ImGui::Image(texture.id(), ImVec2(side, side)); });
    texture = Texture{};
    frame([] { ImGui::Text("between textures"); });
    if (i == 19) baseline = resident_bytes();
  }
  long growth = resident_bytes() - baseline;
  EXPECT_LT(growth, 48L << 20) << "resident memory grew by " << (growth >> 20) << " MiB";

  // Drawing still works after the churn.
  std::vector<std::uint8_t> quadrants = quadrant_pixels();
  Texture texture = renderer_->create_texture(image_size, image_size, quadrants.data());
  EXPECT_EQ(draw_until_shown(texture, 640, 480), "");
}

// A texture that outlives the renderer releases nothing and does not crash.
TEST_F(VulkanRendererTest, TextureOutlivingTheRendererIsHarmless) {
  ASSERT_NO_FATAL_FAILURE(open(200, 150));
  std::uint8_t pixel[4] = {9, 9, 9, 255};
  Texture texture = renderer_->create_texture(1, 1, pixel);
  ASSERT_TRUE(texture);
  renderer_->shutdown();
  renderer_.reset();
  texture = Texture{};
}

// Without a driver SDL already refuses a Vulkan window; a driver that goes
// away between the window and the renderer must still give an error, not a crash.
TEST_F(VulkanRendererTest, NoDriverIsAnErrorNamingTheStep) {
  renderer_ = make_vulkan_renderer();
  window_ = SDL_CreateWindow("no driver", 0, 0, 200, 150, renderer_->window_flags());
  ASSERT_NE(window_, nullptr) << SDL_GetError();
  testing_support::ScopedEnv icd("VK_ICD_FILENAMES", "/nonexistent/quillora-no-driver.json");
  testing_support::ScopedEnv drivers("VK_DRIVER_FILES", std::nullopt);
  auto ready = renderer_->init(window_);
  ASSERT_FALSE(ready.has_value());
  EXPECT_EQ(ready.error().chain().front(), "creating the Vulkan instance") << ready.error().to_string();
  // A failed renderer leaves nothing behind: drawing and shutting down are harmless.
  renderer_->new_frame();
  renderer_->render(nullptr);
  renderer_->shutdown();
}

}  // namespace
