#pragma once
// The displayed page's space: what the user sees of a page, after its crop
// box and its /Rotate. Its origin is the displayed page's bottom-left corner,
// y upward, and it spans the page width and height the engine reports. PDFium
// reads and writes geometry in the page's own user space instead, whose
// origin is wherever the file put it; every box crosses to the user interface
// through here, so that the view maps pages by their displayed size alone.
#include "pdf/pdfium_api.h"
#include "pdf/protocol.h"

struct PagePoint {
  float x = 0, y = 0;
};

class PageSpace {
 public:
  // The page's crop box (within its media box) and its quarter turns.
  explicit PageSpace(FPDF_PAGE page);

  // A page whose box starts at (0, 0) and that is not turned: both spaces
  // are one, and values pass through untouched.
  bool identity() const { return identity_; }

  PagePoint to_displayed(PagePoint user) const;
  PagePoint to_user(PagePoint displayed) const;
  // Normalised rectangles (left <= right, bottom <= top) on both sides.
  Rect to_displayed(const Rect& user) const;
  Rect to_user(const Rect& displayed) const;

 private:
  float left_ = 0, bottom_ = 0, right_ = 0, top_ = 0;
  int turns_ = 0;  // clockwise quarter turns, 0 ... 3
  bool identity_ = true;
};
