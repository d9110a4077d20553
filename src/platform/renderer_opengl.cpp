// The OpenGL back end: ImGui's OpenGL3 and SDL parts on an OpenGL 3 context.
#include <SDL.h>
#include <SDL_opengl.h>

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <fmt/format.h>
#include <imgui.h>

#include "platform/opaque_images.h"
#include "platform/renderer.h"

namespace {

class OpenGLRenderer final : public Renderer {
 public:
  const char* name() const override { return "OpenGL"; }
  Uint32 window_flags() const override { return SDL_WINDOW_OPENGL; }

  // On X11 the context comes through EGL first: SDL's GLX set-up (a probing
  // context and the frame-buffer configurations) made the window 20-30 ms
  // later on Mesa's software driver, with the same cost per frame. GLX is
  // the way back when EGL cannot open the window or its context. (A user's
  // own SDL_VIDEO_X11_FORCE_EGL overrides the hint either way.)
  void prepare_window() override { SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, through_egl_ ? "1" : "0"); }
  bool fall_back() override {
    if (!through_egl_) return false;
    through_egl_ = false;
    return true;
  }

  // On failure each step undoes the ones before it, so context_ is null again and a later shutdown
  // does nothing.
  Result<void> init(SDL_Window* window) override {
    // These attributes take effect only when the context is created, so they must come first. Core
    // profile 3.2 matches the GLSL version 150 given to ImGui below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = window;
    context_ = SDL_GL_CreateContext(window);
    if (context_ == nullptr) return fail(fmt::format("SDL_GL_CreateContext: {}", SDL_GetError()));
    SDL_GL_MakeCurrent(window, context_);
    // Asks for swaps in step with the display refresh; the result is not checked, so drawing goes
    // on without it.
    SDL_GL_SetSwapInterval(1);
    if (!ImGui_ImplSDL2_InitForOpenGL(window, context_)) {
      release_context();
      return fail("ImGui_ImplSDL2_InitForOpenGL failed");
    }
    if (!ImGui_ImplOpenGL3_Init("#version 150")) {
      ImGui_ImplSDL2_Shutdown();
      release_context();
      return fail("ImGui_ImplOpenGL3_Init failed");
    }
    return {};
  }

  void new_frame() override {
    ImGui_ImplOpenGL3_NewFrame();  // makes the device objects, the atlas texture among them, the first time
    // A rebuilt atlas comes with its texture id cleared: upload it again.
    if (ImGui::GetIO().Fonts->TexID == nullptr) {
      // The old texture goes first, as creating a new one would overwrite its name.
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    ImGui_ImplSDL2_NewFrame();
  }

  void render(ImDrawData* draw_data) override {
    const int width = static_cast<int>(draw_data->DisplaySize.x * draw_data->FramebufferScale.x);
    const int height = static_cast<int>(draw_data->DisplaySize.y * draw_data->FramebufferScale.y);
    glViewport(0, 0, width, height);
    glClearColor(kBackdropRgb[0], kBackdropRgb[1], kBackdropRgb[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(draw_data);
    SDL_GL_SwapWindow(window_);
  }

  void shutdown() override {
    if (context_ == nullptr) return;
    // Both ImGui parts go before the context, since deleting their GL objects needs it.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    release_context();
  }

  Texture create_texture(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) override {
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return {};
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 is uploaded, so the texture is declared to have no further levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Rows are tightly packed; a row length left over from another upload would skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // ImGui blends straight alpha, so the bytes go up as they are.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The GL name travels inside the pointer-sized id and is cast back on release. The callback
    // calls GL directly, so textures have to be released while the context is still current.
    return Texture(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)), width, height, [](ImTextureID texture) {
      GLuint name = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(texture));
      glDeleteTextures(1, &name);
    });
  }

 private:
  void release_context() {
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool through_egl_ = true;
};

}  // namespace

namespace {

void set_filter(const ImDrawCmd* command, GLint filter) {
  if (command->UserCallbackData == nullptr) return;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(command->UserCallbackData)));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

}  // namespace

// ImGui's OpenGL back end calls these between its draws, with its state set.
void opaque_image_begin(const ImDrawList*, const ImDrawCmd* command) {
  glDisable(GL_BLEND);
  set_filter(command, GL_NEAREST);
}

// The same texture may be drawn stretched later (while a zoom's new image is on its way).
void opaque_image_end(const ImDrawList*, const ImDrawCmd* command) {
  glEnable(GL_BLEND);
  set_filter(command, GL_LINEAR);
}

bool is_opaque_image_callback(const void* callback) {
  return callback == reinterpret_cast<const void*>(&opaque_image_begin) ||
         callback == reinterpret_cast<const void*>(&opaque_image_end);
}

std::unique_ptr<Renderer> make_opengl_renderer() { return std::make_unique<OpenGLRenderer>(); }
