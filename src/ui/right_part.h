#pragma once
// Rows whose right-hand part is laid out from the window's right edge: the
// part before it is clipped where the right-hand part begins, so that what is
// too long on the left gives way instead of pushing the right part out of a
// narrow window.
#include <imgui.h>

// Where (window coordinates) a right-hand part this wide starts: at the
// right edge less its width, but never before the row's start.
float right_part_x(float width);

// Within its scope, drawing and the pointer end just before the right-hand
// part of this width.
class ClipBeforeRightPart {
 public:
  explicit ClipBeforeRightPart(float right_width);
  ~ClipBeforeRightPart();
  ClipBeforeRightPart(const ClipBeforeRightPart&) = delete;
  ClipBeforeRightPart& operator=(const ClipBeforeRightPart&) = delete;
};
