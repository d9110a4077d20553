#pragma once
// A private X server for real-window tests: Xvfb on a display number it picks
// itself, stopped by its process id when the test ends.
#include <SDL.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace window_testing {

class Xvfb {
 public:
  explicit Xvfb(int width = 1280, int height = 1024);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& error() const { return error_; }
  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// Runs a program with standard output going to `output`, killing it after the
// timeout. Returns its exit status, or -1 when it could not run or timed out.
int run_program(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                std::string* output = nullptr);

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// A screenshot as read from a binary PPM.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  Rgb at(int x, int y) const {
    std::size_t i = (std::size_t(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// The contents of one X window, through ImageMagick's import. Empty (width 0)
// when the capture failed.
Screenshot capture_window(const std::string& display, unsigned long window_id);

// The X11 window id of an SDL window, 0 when it is not an X11 window.
unsigned long x11_window_of(SDL_Window* window);

// The process's resident set size in bytes.
long resident_bytes();

}  // namespace window_testing
