#pragma once
// Which built frames are shown, and when the loop may rest. The toolkit
// builds a whole frame after every input, but many of them (a pointer move
// over a resting page, a key release) show exactly what the window already
// shows, while others leave a change that only the next frame draws (a
// dialog closed by its own button, a value the layout moved after it was
// drawn). So after input or any change the loop builds frames until one draws
// the same as the one before, byte for byte in its draw data, and then shows
// that one if it differs from what the window shows: no frame goes unseen
// and none is drawn twice.
#include <cstdint>
#include <vector>

#include "platform/texture.h"

struct ImDrawData;

// True when the toolkit carries out, in the next frame, something the frame
// just built asked for: a window that appeared is measured in its first
// frame and drawn only in the next; a focus or navigation request and a
// scroll asked for after a window began take effect at the next frame's
// start. An item that took or let go of the pointer or keyboard in this
// frame, or a button that went down or up, may have acted after the item
// was drawn (a dialog closed by its own button, whose pressed look is its
// hovered one). Such a frame is not the last one, whatever it drew.
bool toolkit_awaits_frame();

// What the loop does with the frame it has just built.
struct FrameVerdict {
  bool present = false;  // draw it and show it
  bool again = false;    // build the next frame at once
};

// A frame that never draws the same twice (something changing on its own
// without asking for animation) is shown after this many, and the loop then
// waits for input instead of spinning.
inline constexpr int kMostFramesUntilSettled = 8;

class FrameSkip {
 public:
  // `unsettled`: the frame asks for the next one whatever it drew (its
  // actions ran after it was drawn, glyphs wait for the atlas, the toolkit
  // awaits a frame). `animating`: it changes with the clock alone, and the
  // loop builds the next one on the clock, so it is shown as it is.
  FrameVerdict judge(const ImDrawData* draw_data, bool unsettled, bool animating);
  // The next frame shown is drawn whatever it shows: the window lost its
  // contents or changed size, or a texture's pixels changed under an id.
  void force() { forced_ = true; }

 private:
  std::vector<std::uint8_t> current_;
  std::vector<std::uint8_t> built_;      // the frame built before this one
  std::vector<std::uint8_t> presented_;  // the last one shown
  bool built_comparable_ = false;
  bool forced_ = true;  // nothing has been shown yet
  int unsettled_ = 0;   // frames built since the drawing last stood still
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
