#include "pdf/page_space.h"

#include <algorithm>

namespace {

Rect normalised(PagePoint a, PagePoint b) {
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

PageSpace::PageSpace(FPDF_PAGE page) {
  const PdfiumApi& api = pdfium();
  // The engine's own page box: the crop box cut to the media box, which is
  // what it draws and what its page width and height measure.
  FS_RECTF box{};
  if (page == nullptr || !api.FPDF_GetPageBoundingBox(page, &box)) return;
  left_ = std::min(box.left, box.right);
  right_ = std::max(box.left, box.right);
  bottom_ = std::min(box.bottom, box.top);
  top_ = std::max(box.bottom, box.top);
  const int rotation = api.FPDFPage_GetRotation(page);
  turns_ = rotation >= 0 && rotation <= 3 ? rotation : 0;
  identity_ = left_ == 0 && bottom_ == 0 && turns_ == 0;
}

// The engine's page matrix: a clockwise quarter turn takes the box's
// top-left corner to the displayed page's top-right, and so on.
PagePoint PageSpace::to_displayed(PagePoint p) const {
  if (identity_) return p;
  switch (turns_) {
    case 1:
      return {p.y - bottom_, right_ - p.x};
    case 2:
      return {right_ - p.x, top_ - p.y};
    case 3:
      return {top_ - p.y, p.x - left_};
    default:
      return {p.x - left_, p.y - bottom_};
  }
}

PagePoint PageSpace::to_user(PagePoint p) const {
  if (identity_) return p;
  switch (turns_) {
    case 1:
      return {right_ - p.y, p.x + bottom_};
    case 2:
      return {right_ - p.x, top_ - p.y};
    case 3:
      return {p.y + left_, top_ - p.x};
    default:
      return {p.x + left_, p.y + bottom_};
  }
}

Rect PageSpace::to_displayed(const Rect& r) const {
  if (identity_) return r;
  return normalised(to_displayed(PagePoint{r.left, r.bottom}), to_displayed(PagePoint{r.right, r.top}));
}

Rect PageSpace::to_user(const Rect& r) const {
  if (identity_) return r;
  return normalised(to_user(PagePoint{r.left, r.bottom}), to_user(PagePoint{r.right, r.top}));
}
