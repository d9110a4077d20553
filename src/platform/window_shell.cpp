#include "platform/window_shell.h"
// Before Xlib, whose KeyPress macro would hide the type of that name.
#include "platform/key_filter.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <stb/stb_image.h>

#include <langinfo.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <backends/imgui_impl_sdl.h>
#include <fmt/format.h>
#include <imgui.h>

#include "platform/embedded_assets.h"
#include "platform/frame_skip.h"
#include "platform/fonts.h"
#include "platform/session_bus.h"
#include "startup_profile.h"

namespace {

// Shared by the loop and every copy of the repaint request: the event type to
// push, whether the loop still runs, and whether a wake-up is already queued.
// A push holds the mutex, so the window's teardown (SDL_Quit) never runs
// under a push that a worker thread began before the loop ended.
struct RepaintLink {
  Uint32 event_type = 0;
  std::mutex mutex;
  bool alive = true;  // guarded by mutex
  std::atomic<bool> queued{false};
};

RepaintRequest make_repaint_request(std::shared_ptr<RepaintLink> link) {
  return [link] {
    std::lock_guard lock(link->mutex);
    if (!link->alive || link->queued.exchange(true)) return;
    SDL_Event event{};
    event.type = link->event_type;
    if (SDL_PushEvent(&event) <= 0) link->queued.store(false);
  };
}

// The desktop's X resources (Xft.dpi among them), read on a connection of
// our own before the window exists: the font atlas needs the scale they give.
std::string desktop_x_resources() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  const char* text = XResourceManagerString(display);
  std::string copy = text != nullptr ? text : "";
  XCloseDisplay(display);
  return copy;
}

std::optional<unsigned long> x11_window_id(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return static_cast<unsigned long>(info.info.x11.window);
}

// The window's inner size as the X server has it now. SDL keeps a copy of
// its own, which a switch to or from full screen that no window manager
// carried out leaves wrong until the program ends.
std::optional<ImVec2> x11_window_size(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height, &border, &depth) == 0)
    return std::nullopt;
  return ImVec2(static_cast<float>(width), static_cast<float>(height));
}

PointerShape cursor_for(ImGuiMouseCursor cursor) {
  switch (cursor) {
    case ImGuiMouseCursor_TextInput: return PointerShape::TextInput;
    case ImGuiMouseCursor_ResizeAll: return PointerShape::ResizeAll;
    case ImGuiMouseCursor_ResizeNS: return PointerShape::ResizeNS;
    case ImGuiMouseCursor_ResizeEW: return PointerShape::ResizeEW;
    case ImGuiMouseCursor_ResizeNESW:
    case ImGuiMouseCursor_ResizeNWSE: return PointerShape::ResizeAll;
    case ImGuiMouseCursor_Hand: return PointerShape::PointingHand;
    case ImGuiMouseCursor_NotAllowed: return PointerShape::NotAllowed;
    default: return PointerShape::Arrow;
  }
}

// Window events after which the window's contents must be drawn again even
// when the frame is unchanged.
bool window_needs_contents(Uint8 event) {
  switch (event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: return true;
    default: return false;
  }
}

// Whether the toolkit holds a mouse button down that SDL already reports up:
// its release reaches the toolkit in the next frame.
bool release_pending(Uint32 buttons) {
  const ImGuiIO& io = ImGui::GetIO();
  const Uint32 masks[] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK};
  for (int i = 0; i < 3; ++i)
    if (io.MouseDown[i] && (buttons & masks[i]) == 0) return true;
  return false;
}

// Everything that lives while the window is open; torn down in reverse.
class Session {
 public:
  ~Session() {
    if (link) {
      std::lock_guard lock(link->mutex);
      link->alive = false;
    }
    app.reset();
    cursors.release();
    if (renderer_started) renderer->shutdown();
    if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  Renderer* renderer = nullptr;
  bool renderer_started = false;
  SDL_Window* window = nullptr;
  std::shared_ptr<RepaintLink> link;
  Cursors cursors;
  std::unique_ptr<WindowApp> app;
};

// ImGui lays out in points; SDL reports pixels.
void apply_scale(float scale) {
  if (scale == 1.0f) return;
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(io.DisplaySize.x / scale, io.DisplaySize.y / scale);
  io.DisplayFramebufferScale = ImVec2(io.DisplayFramebufferScale.x * scale, io.DisplayFramebufferScale.y * scale);
  if (io.MousePos.x > -FLT_MAX / 2 && io.MousePos.y > -FLT_MAX / 2) {
    io.MousePos = ImVec2(io.MousePos.x / scale, io.MousePos.y / scale);
  }
}

// Without either variable no real display can be reached; SDL would try
// (and print about) every driver before falling back to one that draws nowhere.
Result<void> start_sdl() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) return fail("no display (DISPLAY and WAYLAND_DISPLAY are not set)");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(fmt::format("SDL_Init: {}", SDL_GetError()));
  return {};
}

// The video driver SDL chose: a display's, or a failure for the drivers
// that draw nowhere, which SDL falls back to without a display.
Result<std::string> display_driver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
    return fail(fmt::format("no display (SDL video driver \"{}\")", driver != nullptr ? driver : ""));
  }
  return std::string(driver);
}

// The toolkit's context, keeping no files of its own; the desktop's scale.
float create_toolkit(const std::string& driver) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program keeps no toolkit files
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange | ImGuiConfigFlags_NavEnableKeyboard;
  const std::string resources = driver == "x11" ? desktop_x_resources() : std::string();
  return desktop_scale(std::getenv("GDK_SCALE"), resources.empty() ? nullptr : resources.c_str());
}

// The hidden window at its size in pixels, with its minimum size and icon.
Result<void> create_window(Session& session, Renderer& renderer, const WindowOptions& options, float scale) {
  renderer.prepare_window();
  const Uint32 flags = renderer.window_flags() | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  session.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    options.width, options.height, flags);
  // A Vulkan window already needs a Vulkan driver: without one SDL refuses it
  // here, and that is the renderer's failure like any of its own.
  if (session.window == nullptr) {
    return fail(Error(fmt::format("SDL_CreateWindow: {}", SDL_GetError()))
                    .context(fmt::format("creating the {} window", renderer.name())));
  }
  SDL_Window* window = session.window;
  startup_step(StartupStep::WindowCreated);

  auto pixels = [scale](int points) { return static_cast<int>(std::lround(points * scale)); };
  SDL_SetWindowSize(window, pixels(options.width), pixels(options.height));
  SDL_SetWindowMinimumSize(window, pixels(options.min_width), pixels(options.min_height));
  if (!options.icon_rgba.empty()) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(options.icon_rgba.data()),
                                                           options.icon_width, options.icon_height, 32,
                                                           options.icon_width * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon != nullptr) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    }
  }
  return {};
}

// The renderer on the window, the repaint event, then the window shown with
// its cursors.
Result<void> start_graphics(Session& session, Renderer& renderer) {
  if (Result<void> started = renderer.init(session.window); !started) return started;
  session.renderer_started = true;
  startup_step(StartupStep::GraphicsStarted);

  session.link = std::make_shared<RepaintLink>();
  session.link->event_type = SDL_RegisterEvents(1);
  if (session.link->event_type == static_cast<Uint32>(-1)) return fail("SDL_RegisterEvents: no user event left");

  SDL_ShowWindow(session.window);
  session.cursors.load(session.window);
  startup_step(StartupStep::WindowShown);
  return {};
}

// The loop of the open window: it takes the waiting events into the next
// frame's input, builds frames until one draws what the one before drew
// (FrameSkip), shows only that one, and carries out the frame's viewport
// commands. It waits for events while the frame is settled, and wakes for
// the next step of an animation.
class FrameLoop {
 public:
  FrameLoop(Session& session, Renderer& renderer, FrameSkip& skip, TexturesThatForce& textures, float scale)
      : session_(session), renderer_(renderer), skip_(skip), textures_(textures), scale_(scale) {}

  void run() {
    for (;;) {
      take_events();
      if (!build_) continue;
      if (!build_frame()) break;
    }
  }

 private:
  // Waits for events as the last frame asks (not at all when a frame is due)
  // and translates every waiting one.
  void take_events() {
    SDL_Event event;
    bool have_event = false;
    if (build_) {
      have_event = SDL_PollEvent(&event) == 1;
    } else if (animate_) {
      have_event = SDL_WaitEventTimeout(&event, 33) == 1;
      build_ = true;  // the animation's next step, if nothing else
    } else {
      have_event = SDL_WaitEvent(&event) == 1;
    }
    while (have_event) {
      build_ = true;
      translate(event);
      have_event = SDL_PollEvent(&event) == 1;
    }
  }

  // One event into the next frame's input, the toolkit's, or the loop's state.
  void translate(SDL_Event& event) {
    if (event.type == session_.link->event_type) {
      session_.link->queued.store(false);
    } else if (event.type == SDL_QUIT) {
      close_pending_ = true;
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
      close_pending_ = true;
    } else if (event.type == SDL_WINDOWEVENT && window_needs_contents(event.window.event)) {
      skip_.force();
      ImGui_ImplSDL2_ProcessEvent(&event);
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE &&
               SDL_GetMouseState(nullptr, nullptr) == 0) {
      last_motion_.reset();
      ImGui_ImplSDL2_ProcessEvent(&event);
    } else if (event.type == SDL_DROPFILE) {
      if (event.drop.file != nullptr) {
        next_.dropped_files.emplace_back(event.drop.file);
        SDL_free(event.drop.file);
      }
    } else if (event.type == SDL_MOUSEWHEEL && (SDL_GetModState() & KMOD_CTRL) != 0) {
      // Ctrl+wheel zooms instead of scrolling.
      float steps = static_cast<float>(event.wheel.y);
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      next_.zoom_delta *= std::pow(1.1f, steps);
    } else if (event.type == SDL_MULTIGESTURE) {
      next_.pinch = next_.pinch.value_or(1.0f) * std::exp(event.mgesture.dDist * 4.0f);
    } else {
      if (event.type == SDL_KEYDOWN) {
        const bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
        if (event.key.keysym.sym == SDLK_COPY || (ctrl && event.key.keysym.sym == SDLK_c)) next_.copy_command = true;
      }
      if (event.type == SDL_MOUSEMOTION)
        last_motion_ = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT) {
        keys_.hold(event, next_.key_presses);
      } else {
        ImGui_ImplSDL2_ProcessEvent(&event);
      }
    }
  }

  // Builds one frame from the input taken, draws it when it is the settled
  // one and carries out its commands; false when the window is to close.
  bool build_frame() {
    WindowFrame frame = std::move(next_);
    next_ = WindowFrame{};
    frame.close_requested = close_pending_;
    close_pending_ = false;
    frame.native_window = x11_window_id(session_.window);
    frame.pixels_per_point = scale_;
    frame.textures = &textures_;

    // Characters the last frame's texts asked for join the atlas here,
    // between frames, before the renderer looks at its texture.
    refresh_fonts();
    // The shortcuts take their presses first; the toolkit gets the rest.
    session_.app->read_keys(frame);
    // Releases of keys pressed in this batch wait for the next frame.
    const bool releases_wait =
        keys_.release(frame.key_presses, [](const SDL_Event& key) { ImGui_ImplSDL2_ProcessEvent(&key); });
    const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
    renderer_.new_frame();
    if (atlas == nullptr || ImGui::GetIO().Fonts->TexID != atlas) skip_.force();  // the atlas went up again
    // The back end reads the pointer from SDL's global state, which on X11
    // can lag behind (and stops during a button's capture); the window's own
    // motion events say where it is, so hovering and drags follow the pointer.
    if (last_motion_) ImGui::GetIO().MousePos = *last_motion_;
    // Each frame is laid out, and drawn, at the window's present size.
    if ((SDL_GetWindowFlags(session_.window) & SDL_WINDOW_MINIMIZED) == 0) {
      if (const std::optional<ImVec2> size = x11_window_size(session_.window)) {
        ImGui::GetIO().DisplaySize = *size;
        ImGui::GetIO().DisplayFramebufferScale = ImVec2(1.0f, 1.0f);  // X11 windows count in pixels
      }
    }
    apply_scale(scale_);
    ImGui::NewFrame();
    keys_.after_new_frame();
    session_.app->update(frame);
    // The next frame must come whatever this one drew when: texts of this
    // frame brought characters the atlas lacks; the frame's own actions
    // changed what it had drawn already; the toolkit carries out a request
    // at the next frame's start; a button press reached the toolkit whose
    // release it has yet to see (a tap within one batch); key releases wait.
    const bool unsettled = fonts_outdated() || frame.again || toolkit_awaits_frame() ||
                           release_pending(SDL_GetMouseState(nullptr, nullptr)) || releases_wait;
    const ImGuiMouseCursor imgui_cursor = ImGui::GetMouseCursor();
    ImGui::Render();
    const FrameVerdict verdict = skip_.judge(ImGui::GetDrawData(), unsettled, frame.animate);
    build_ = verdict.again;
    if (verdict.present) {
      renderer_.render(ImGui::GetDrawData());
      startup_step(StartupStep::FirstFrame);
      if (startup_step_reached(StartupStep::PageTextureUploaded)) startup_step(StartupStep::FirstFrameWithPage);
    }

    const bool cancelled = carry_out(frame.commands);
    if (frame.clipboard_text) SDL_SetClipboardText(frame.clipboard_text->c_str());
    session_.cursors.set(frame.cursor.value_or(cursor_for(imgui_cursor)));
    animate_ = frame.animate;
    return !(frame.close_requested && !cancelled);
  }

  // The frame's viewport commands; true when one cancelled the close.
  bool carry_out(const std::vector<ViewportCommand>& commands) {
    bool cancelled = false;
    for (const ViewportCommand& command : commands) {
      if (auto* title = std::get_if<viewport::Title>(&command)) {
        SDL_SetWindowTitle(session_.window, title->text.c_str());
      } else if (std::holds_alternative<viewport::Close>(command)) {
        close_pending_ = true;  // the next frame sees it as a close request
        build_ = true;
      } else if (std::holds_alternative<viewport::CancelClose>(command)) {
        cancelled = true;
      } else if (auto* full = std::get_if<viewport::FullScreen>(&command)) {
        SDL_SetWindowFullscreen(session_.window, full->on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      }
    }
    return cancelled;
  }

  Session& session_;
  Renderer& renderer_;
  FrameSkip& skip_;
  TexturesThatForce& textures_;
  const float scale_;
  bool close_pending_ = false;
  bool build_ = true;  // build a frame now: input came, or the last frame was not the settled one
  bool animate_ = false;
  WindowFrame next_;
  KeyFilter keys_;  // key events wait there for the shortcut step
  std::optional<ImVec2> last_motion_;  // the pointer's last position in the window's events
};

}  // namespace

void prepare_platform() {
  // Non-ASCII window titles ("—", "•") reach X11 only in a UTF-8 locale.
  const char* locale = std::setlocale(LC_CTYPE, "");
  if (locale == nullptr || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  XInitThreads();                // the image clipboard has its own thread and connection
  keep_session_bus_from_starting();  // before any thread reads the environment
}

std::optional<RgbaPixels> decode_png(const unsigned char* data, std::size_t size) {
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
  if (pixels == nullptr) return std::nullopt;
  RgbaPixels out;
  out.width = width;
  out.height = height;
  out.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  stbi_image_free(pixels);
  return out;
}

WindowOptions main_window_options() {
  WindowOptions options;
  options.title = "Quillora";
  options.width = 1180;
  options.height = 760;
  options.min_width = 820;
  options.min_height = 520;
  auto logo = logo_png_data();
  if (auto icon = decode_png(logo.data(), logo.size())) {
    options.icon_rgba = std::move(icon->rgba);
    options.icon_width = icon->width;
    options.icon_height = icon->height;
  }
  return options;
}

float desktop_scale(const char* gdk_scale, const char* x_resources) {
  if (gdk_scale != nullptr && *gdk_scale != '\0') {
    char* end = nullptr;
    long value = std::strtol(gdk_scale, &end, 10);
    if (end != nullptr && *end == '\0' && value >= 1 && value <= 8) return static_cast<float>(value);
  }
  if (x_resources != nullptr) {
    // Lines of "name:\tvalue"; Xft.dpi holds the desktop's dots per inch.
    std::string_view text(x_resources);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      if (line.starts_with("Xft.dpi:")) {
        std::string value(line.substr(8));
        char* stop = nullptr;
        double dpi = std::strtod(value.c_str(), &stop);
        if (stop != value.c_str() && dpi >= 48 && dpi <= 768) return static_cast<float>(dpi / 96.0);
      }
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  return 1.0f;
}

Result<void> run_window(Renderer& renderer, const WindowOptions& options, const AppCreator& create_app) {
  if (Result<void> started = start_sdl(); !started) return started;
  // Declared before the session, so the app (which holds the texture maker) goes first.
  FrameSkip skip;
  TexturesThatForce textures(renderer, skip);
  startup_step(StartupStep::SdlStarted);
  Session session;  // from here on, every way out ends SDL
  session.renderer = &renderer;

  const Result<std::string> driver = display_driver();
  if (!driver) return std::unexpected(driver.error());
  const float scale = create_toolkit(*driver);
  // The atlas takes about as long as SDL takes to make the window, and needs
  // neither the window nor SDL: it is built meanwhile, on a thread of its own
  // that has ended (joined here, or on any way out) before the toolkit is
  // used again.
  std::jthread atlas([scale] {
    build_fonts(scale);
    startup_step(StartupStep::FontAtlasBuilt);
  });
  if (Result<void> created = create_window(session, renderer, options, scale); !created) return created;
  atlas.join();
  if (Result<void> started = start_graphics(session, renderer); !started) return started;

  ShellContext context{make_repaint_request(session.link), &textures, scale};
  session.app = create_app(context);
  startup_step(StartupStep::AppCreated);

  FrameLoop(session, renderer, skip, textures, scale).run();
  return {};
}
