#pragma once
// Whether a built frame needs drawing: the toolkit builds a whole frame after
// every input, but most of them (a pointer move over a resting page, a key
// release) show exactly what the window already shows. The frame's draw data
// is compared, byte for byte, with that of the last presented frame; only a
// difference, a new texture or the window's own need (exposed, resized) makes
// the renderer draw and present.
#include <cstdint>
#include <vector>

#include "platform/texture.h"

struct ImDrawData;

// True when a toolkit window appeared in the frame just built. Such a window
// is measured in its first frame and drawn only in the next; without that
// next frame it stays unseen, and the pointer passes through it, until some
// other input comes.
bool window_appeared();

class FrameSkip {
 public:
  // True when the frame differs from the last presented one, or a present was
  // forced since; the frame then counts as presented.
  bool needs_present(const ImDrawData* draw_data);
  // The next frame is presented whatever it shows: the window lost its
  // contents or changed size, or a texture's pixels changed under an id.
  void force() { forced_ = true; }

 private:
  std::vector<std::uint8_t> last_;
  std::vector<std::uint8_t> current_;
  bool forced_ = true;  // nothing has been presented yet
};

// Hands textures out from the renderer and tells the frame skip about each:
// a texture name freed and made again can carry new pixels under the old id.
class TexturesThatForce final : public TextureMaker {
 public:
  TexturesThatForce(TextureMaker& maker, FrameSkip& skip) : maker_(maker), skip_(skip) {}
  Texture create_texture(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) override {
    skip_.force();
    return maker_.create_texture(width, height, rgba);
  }

 private:
  TextureMaker& maker_;
  FrameSkip& skip_;
};
