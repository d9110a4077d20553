#pragma once
// The window shell: one SDL window driven by an event loop that sleeps until
// something happens, ImGui on top, and the frame handle the app works with.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "error.h"
#include "platform/cursors.h"
#include "platform/renderer.h"
#include "platform/texture.h"
#include "repaint.h"

struct WindowOptions {
  std::string title;
  int width = 0;  // inner size in points
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  // The icon as RGBA pixels; empty for none.
  std::vector<std::uint8_t> icon_rgba;
  int icon_width = 0;
  int icon_height = 0;
};

// The main window's options, with the logo decoded as its icon.
WindowOptions main_window_options();

// One key press as SDL reports it: the logical key and the modifiers.
struct KeyPress {
  SDL_Keycode key = 0;
  std::uint16_t modifiers = 0;  // SDL_Keymod bits
  std::uint32_t serial = 0;     // which held key event it came from (key_filter.h)
};

namespace viewport {
struct Title {
  std::string text;
  bool operator==(const Title&) const = default;
};
struct Close {
  bool operator==(const Close&) const = default;
};
struct CancelClose {
  bool operator==(const CancelClose&) const = default;
};
struct FullScreen {
  bool on = false;
  bool operator==(const FullScreen&) const = default;
};
}  // namespace viewport
using ViewportCommand = std::variant<viewport::Title, viewport::Close, viewport::CancelClose, viewport::FullScreen>;

// The frame handle: what happened since the last frame, and what the frame
// asks of the window. Tests fill and read it directly.
struct WindowFrame {
  // Input.
  bool close_requested = false;             // the window manager or a Close command asked to close
  std::vector<std::string> dropped_files;   // paths dropped on the window, in order
  std::vector<KeyPress> key_presses;        // in order, for the shortcut step
  bool copy_command = false;                // Ctrl+C (or the Copy key) was pressed
  float zoom_delta = 1.0f;                  // Ctrl+wheel zoom factor of this frame
  std::optional<float> pinch;               // the zoom factor of a multi-touch gesture
  std::optional<unsigned long> native_window;  // the X11 window id, when on X11
  float pixels_per_point = 1.0f;
  TextureMaker* textures = nullptr;

  // Output.
  std::vector<ViewportCommand> commands;
  std::optional<std::string> clipboard_text;  // copied to the system clipboard after the frame
  std::optional<PointerShape> cursor;          // overrides ImGui's own cursor request
  bool animate = false;                       // draw another frame soon (a spinner is showing)
  bool again = false;  // build the next frame at once: this one changed what the next one draws

  template <class Command>
  void send(Command command) {
    commands.emplace_back(std::in_place_type<Command>, std::move(command));
  }
};

// What the shell gives the app creator.
struct ShellContext {
  RepaintRequest repaint;  // thread-safe: wakes the event loop
  TextureMaker* textures = nullptr;
  float pixels_per_point = 1.0f;
};

class WindowApp {
 public:
  virtual ~WindowApp() = default;
  virtual void update(WindowFrame& frame) = 0;
  // Before the toolkit sees this frame's keys: takes the presses it consumes
  // out of frame.key_presses; the toolkit then gets only the others.
  virtual void read_keys(WindowFrame& frame) { (void)frame; }
};
using AppCreator = std::function<std::unique_ptr<WindowApp>(ShellContext&)>;

// Opens the window with the renderer and runs the event loop until it closes.
// Fails at once, with the reason, when the window or the renderer cannot start.
Result<void> run_window(Renderer& renderer, const WindowOptions& options, const AppCreator& create_app);

// Pixels per point: GDK_SCALE when set to a positive number, else Xft.dpi / 96
// from the X resources, else 1.
float desktop_scale(const char* gdk_scale, const char* x_resources);

// Decodes a PNG into RGBA; none when it is not one.
struct RgbaPixels {
  std::vector<std::uint8_t> rgba;
  int width = 0;
  int height = 0;
};
std::optional<RgbaPixels> decode_png(const unsigned char* data, std::size_t size);

// Process-wide set-up before any window: UTF-8 titles and threaded Xlib.
void prepare_platform();
