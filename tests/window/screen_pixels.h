#pragma once
// Reading a screenshot of the window: a pixel, whether it is near a colour,
// how many pixels are, and the longest run of such pixels along a row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/window_shell.h"

namespace xtest {

inline const std::uint8_t* pixel_at(const RgbaPixels& shot, int x, int y) {
  return &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
}

inline bool near(const std::uint8_t* p, int r, int g, int b, int tolerance) {
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

inline std::size_t count_near(const RgbaPixels& shot, int r, int g, int b, int tolerance) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 3 < shot.rgba.size(); i += 4) count += near(&shot.rgba[i], r, g, b, tolerance);
  return count;
}

struct Run {
  int length = 0;
  int row = -1;  // where it lies; -1 when there is none
};
// The longest run of pixels near the colour on any row from `top` up to
// `bottom` (exclusive; -1: the last row).
inline Run longest_run(const RgbaPixels& shot, int r, int g, int b, int tolerance, int top = 0, int bottom = -1) {
  Run longest;
  for (int y = top; y < (bottom < 0 ? shot.height : bottom); ++y) {
    int run = 0;
    for (int x = 0; x < shot.width; ++x) {
      run = near(pixel_at(shot, x, y), r, g, b, tolerance) ? run + 1 : 0;
      if (run > longest.length) longest = {run, y};
    }
  }
  return longest;
}

}  // namespace xtest
