#pragma once
// A rendering back end of the window shell. The OpenGL and the Vulkan back
// ends implement it; the shell tries them in the order of the renderer list.
#include <SDL.h>

#include <memory>

#include "error.h"
#include "platform/texture.h"

struct ImDrawData;

// The colour every frame starts from: the document view's own fill, so the
// central panel draws no full-window quad over it (on a software rasteriser
// a blended pass over the whole window is most of a resting frame's cost).
inline constexpr float kBackdropRgb[3] = {217 / 255.0f, 221 / 255.0f, 226 / 255.0f};

class Renderer : public TextureMaker {
 public:
  // The short name used in the failure lines ("OpenGL", "Vulkan").
  virtual const char* name() const = 0;
  // The SDL window flag the back end needs (SDL_WINDOW_OPENGL, SDL_WINDOW_VULKAN).
  virtual Uint32 window_flags() const = 0;
  // After SDL_Init, before the window: sets what SDL must know before it
  // makes a window for this back end.
  virtual void prepare_window() {}
  // After this back end failed to open the window: true when it has another
  // way to the same device, to be tried before the next back end.
  virtual bool fall_back() { return false; }
  // Called once the window exists; sets up the device and ImGui's platform
  // side for this back end. An error makes the shell try the next renderer.
  virtual Result<void> init(SDL_Window* window) = 0;
  // Before ImGui::NewFrame.
  virtual void new_frame() = 0;
  // Draws ImGui's draw data and presents it, over the framebuffer size the
  // draw data gives (the window's size as the shell measured it this frame).
  virtual void render(ImDrawData* draw_data) = 0;
  // Before the window goes; waits for the device to be idle.
  virtual void shutdown() = 0;
};

// Each back end lives in its own file (platform/renderer_opengl.cpp,
// platform/renderer_vulkan.cpp).
std::unique_ptr<Renderer> make_opengl_renderer();
std::unique_ptr<Renderer> make_vulkan_renderer();
