#pragma once
// The program under test in a window of its own on a private X server, with
// private folders: the window tests' fixtures start it on their files, wait
// until it is ready for input and drive it with the X tools.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/harness.h"
#include "x_session.h"

namespace xtest {

class ProgramWindow {
 public:
  ProgramWindow() = default;
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  // False when the start-up failed; error() then says why.
  bool ready() const { return !window_.empty(); }
  // What kept the program from being ready, and its standard error.
  std::string error() const;
  // The settled screen the program was ready with.
  const RgbaPixels& first() const { return first_; }
  testing_support::TempDir& dir() { return dir_; }
  const std::string& display() const { return x_.display(); }
  const std::string& window() const { return window_; }

  Output tool(const std::vector<std::string>& argv) { return run_tool(argv, x_.display(), std::chrono::seconds(20)); }
  // Moves the pointer to a point of the window.
  void move_to(double x, double y);
  void click_at(double x, double y);
  void key(const std::string& keys) { tool({"xdotool", "key", "--window", window_, keys}); }
  // Gives the window the keyboard, for input that is not sent to it by id.
  void focus() { tool({"xdotool", "windowfocus", "--sync", window_}); }
  std::optional<RgbaPixels> screenshot() { return xtest::screenshot(x_.display(), window_); }
  // The window once it settles on what the check wants.
  Screen wait_for(const ScreenCheck& check, std::chrono::milliseconds timeout = kPatience) {
    return wait_for_screen(x_.display(), window_, check, timeout);
  }

  // Ends the program the way a window manager's close does, and reads what
  // the positions file then keeps for the file (page, zoom, fit, layout).
  nlohmann::json close_and_read_position(const std::string& pdf);

 protected:
  // Starts the program on `arguments`, with the tests' environment and
  // `extra` over it, and waits for its window to be mapped; false (and a
  // problem noted) when none appears. An earlier run is ended first.
  bool start(const std::vector<std::string>& arguments, const ProgramEnv& extra = {});
  // Ready once the window settles on what `check` wants (input before it
  // would reach nothing), then focused; false, with the problem noted, when
  // it does not.
  bool settle(const ScreenCheck& check);
  // Ready once its side panel is closed and `locate` finds on the screen
  // what the test reads from it, then focused; the found value, or none
  // with the problem noted.
  template <class Found>
  std::optional<Found> settle_without_side_panel(const std::function<std::optional<Found>(const RgbaPixels&)>& locate) {
    if (!close_side_panel(x_.display(), window_)) {
      fail("the side panel did not close");
      return std::nullopt;
    }
    if (!settle([&](const RgbaPixels& shot) { return locate(shot) ? "" : std::string("not on the screen yet"); }))
      return std::nullopt;
    return locate(first_);
  }
  void fail(const std::string& problem);

 private:
  XServer x_;
  testing_support::TempDir dir_;
  std::optional<Child> program_;
  std::string window_;
  std::string problem_;
  RgbaPixels first_;
};

}  // namespace xtest
