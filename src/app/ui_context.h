#pragma once
// What reply application and dispatch ask of the window, and nothing more:
// window requests, the text clipboard and a texture maker. The frame's side
// implements it over the window shell; tests implement it without a window.
#include <string>

#include "platform/texture.h"

class UiContext {
 public:
  virtual ~UiContext() = default;

  // Both are carried out after the frame, in the order asked.
  virtual void close_window() = 0;
  virtual void set_full_screen(bool on) = 0;
  // Put on the system clipboard after the frame; a later text replaces it.
  virtual void copy_text(std::string text) = 0;
  // What turns page images into textures; null when nothing can show them.
  virtual TextureMaker* texture_maker() = 0;
};
