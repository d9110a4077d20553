#pragma once
// Processes for the real-window tests: a private Xvfb, the program under
// test and the X tools, each started by pid and ended by that pid.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window_shell.h"
#include "support/harness.h"

namespace xtest {

// A child process with its output in files; killed on destruction if still running.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env,
        const std::string& out_path, const std::string& err_path);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // The exit code, or none when it did not end in time (or ended by a signal).
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void terminate();  // SIGTERM, then SIGKILL after two seconds

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// Xvfb on a free display number, chosen by the server itself (-displayfd).
class XServer {
 public:
  XServer();
  ~XServer();
  const std::string& display() const { return display_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Output {
  std::optional<int> code;
  std::string out;
};
// Runs a tool to its end (with a timeout) and returns its standard output.
Output run_tool(const std::vector<std::string>& argv, const std::string& display,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

// How long one wait may take at most. Generous: under a full parallel load a
// step that takes a second alone can take twenty; a test's own CTest timeout
// bounds the whole run.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(60);

// Asks `done` again and again (a short pause between asks) until it holds or
// the time is up; true when it held.
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience);

// The id of the first visible window of the class, once it is mapped; "" when
// none appears in time. A mapped window is not yet a drawn one.
std::string wait_for_window(const std::string& display, const std::string& class_name = "quillora",
                            std::chrono::milliseconds timeout = kPatience);

// The visible window of the process, once it is mapped; "" when none appears in time.
std::string wait_for_window_of(const std::string& display, pid_t pid, std::chrono::milliseconds timeout = kPatience);

// Sends what a window manager sends when the user closes the window
// (WM_DELETE_WINDOW); false when the display or the send failed.
bool request_close(const std::string& display, const std::string& window);

std::string window_title(const std::string& display, const std::string& window);
// Waits until the title is the expected one; returns the last title seen.
std::string wait_for_title(const std::string& display, const std::string& window, const std::string& expected,
                           std::chrono::milliseconds timeout = kPatience);

// The window's contents, through ImageMagick's import.
std::optional<RgbaPixels> screenshot(const std::string& display, const std::string& window);

// What a look at the screen found: "" when it shows what the test waits for,
// else what is still wrong (the message of a timeout).
using ScreenCheck = std::function<std::string(const RgbaPixels&)>;

struct Screen {
  std::optional<RgbaPixels> shot;  // the capture that passed
  std::string problem;             // why the last capture did not pass
  explicit operator bool() const { return shot.has_value(); }
};

// Captures the window until two captures in a row are identical and pass the
// check: a frame that is drawn and has settled, not merely a mapped window.
Screen wait_for_screen(const std::string& display, const std::string& window, const ScreenCheck& check,
                       std::chrono::milliseconds timeout = kPatience);

// "" when the image is more than a flat fill or the empty window's pattern.
std::string painted(const RgbaPixels& image);

// The rows of the central panel lie between the bars above (menu bar,
// toolbar, tab bar) and the status bar below.
inline constexpr int kBarsAbove = 100;
inline constexpr int kBarsBelow = 60;

// "" once the start page is drawn: the panel's fill below the bars and at
// least two lines of text on it (the name and the hint); else what is missing.
std::string start_page(const RgbaPixels& shot);

// The side panel is open at the left of a ready document. Tests of the
// document view alone close it with its key (F4) once it shows, and wait
// until the central panel's fill reaches the left edge; false when it never
// showed or never closed.
bool close_side_panel(const std::string& display, const std::string& window);

using ProgramEnv = std::map<std::string, std::optional<std::string>>;
// What a program under test starts with: the test's display (none: no
// display at all), its per-user folders inside `dir`, English, no update
// check, no desktop scale, and the renderer (none: the program's own choice).
ProgramEnv program_env(const testing_support::TempDir& dir, std::optional<std::string> display,
                       std::optional<std::string> renderer = std::string("opengl"));

}  // namespace xtest
