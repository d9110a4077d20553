#pragma once
// Pointer shapes. SDL has no open-hand, grabbing-hand or cell cursor, so
// those come from the desktop's cursor theme, with SDL's own as fallbacks.
#include <SDL.h>

#include <array>

enum class PointerShape { Arrow, TextInput, PointingHand, Grab, Grabbing, Cell, ResizeAll, ResizeNS, ResizeEW, NotAllowed, Crosshair, ResizeNWSE, ResizeNESW };
inline constexpr int kPointerShapeCount = 13;

class Cursors {
 public:
  // Loads every shape; needs the SDL video subsystem.
  void load(SDL_Window* window);
  void release();
  // Sets the pointer shape when it differs from the last one set.
  void set(PointerShape shape);

 private:
  std::array<SDL_Cursor*, kPointerShapeCount> cursors_{};
  std::array<bool, kPointerShapeCount> owned_{};
  int current_ = -1;
};
