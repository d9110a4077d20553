#pragma once
// The application's requests of the window, carried by the shell's frame
// handle of this frame.
#include <string>
#include <utility>

#include "app/ui_context.h"
#include "platform/window_shell.h"

class FrameContext final : public UiContext {
 public:
  explicit FrameContext(WindowFrame& frame) : frame_(frame) {}

  void close_window() override { frame_.send(viewport::Close{}); }
  void set_full_screen(bool on) override { frame_.send(viewport::FullScreen{on}); }
  void copy_text(std::string text) override { frame_.clipboard_text = std::move(text); }
  TextureMaker* texture_maker() override { return frame_.textures; }

 private:
  WindowFrame& frame_;
};
