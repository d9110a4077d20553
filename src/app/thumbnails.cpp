/*
 * Fits page thumbnails to the side panel, passes queued render requests to the engine, and trims a
 * tab's thumbnails together with the record of what was requested. Both trimming functions touch
 * only Thumbnail keys, so requests of other kinds stay recorded.
 */
#include "app/thumbnails.h"

#include <algorithm>
#include <cmath>
#include <utility>

PageSize thumbnail_size(PageSize page, std::uint16_t rotation) {
  // The swap must precede scaling: 600 x 300 at 90 degrees becomes 300 x 600, the scale is
  // min(0.4, 0.29), and the result is 87 x 174.
  if (rotation % 180 == 90) std::swap(page.width, page.height);
  const float w = std::isfinite(page.width) ? std::max(page.width, 0.0f) : 0.0f;
  const float h = std::isfinite(page.height) ? std::max(page.height, 0.0f) : 0.0f;
  if (w <= 0 || h <= 0) return PageSize{1.0f, 1.0f};
  const float s = std::min(kThumbnailMaxWidth / w, kThumbnailMaxHeight / h);
  return PageSize{std::max(1.0f, w * s), std::max(1.0f, h * s)};
}

void release_far_thumbnails(DocumentTab& tab, std::uint16_t first, std::uint16_t last, int margin) {
  // Signed bounds may pass below zero: first 3 with margin 12 gives -9, so no earlier page counts
  // as far.
  const int lo = static_cast<int>(first) - margin;
  const int hi = static_cast<int>(last) + margin;
  const auto far = [&](std::uint16_t page) { return page < lo || page > hi; };
  std::erase_if(tab.thumbnails, [&](const auto& entry) { return far(entry.first); });
  std::erase_if(tab.requested_renders,
                [&](const RenderKey& key) { return key.kind == RenderKind::Thumbnail && far(key.page); });
}

void forget_thumbnail_requests_while_none(DocumentTab& tab) {
  if (!tab.thumbnails.empty()) return;
  std::erase_if(tab.requested_renders, [](const RenderKey& key) { return key.kind == RenderKind::Thumbnail; });
}

void send_thumbnail_requests(AppState& app) {
  for (cmd::RenderPage& request : app.thumbnail_requests) app.engine.send_engine_command(std::move(request));
  app.thumbnail_requests.clear();
}
