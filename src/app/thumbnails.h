#pragma once
// Page thumbnails of the side panel: their size on the screen, and the
// bookkeeping that keeps only the thumbnails near the rows in view. A long
// document scrolled from end to end would otherwise hold a texture for every
// page it passed.
#include <cstdint>

#include "app/app_state.h"

inline constexpr float kThumbnailMaxWidth = 120.0f;
inline constexpr float kThumbnailMaxHeight = 174.0f;
// One row holds the thumbnail and its page number; the toolkit's item
// spacing comes on top.
inline constexpr float kThumbnailRowHeight = 196.0f;
// Rows kept on each side of those in view; farther thumbnails are released.
inline constexpr int kKeptThumbnailRows = 12;

// The thumbnail of a page of that size (PDF points) at that rotation, in
// screen points: the displayed page scaled to fit 120 x 174. A page without
// area (a damaged size) gets a cell of one point.
PageSize thumbnail_size(PageSize page, std::uint16_t rotation);

// Sends the thumbnail renders the side panel asked for in this frame.
void send_thumbnail_requests(AppState& app);

// Releases the thumbnails of pages more than `margin` rows from the rows
// first … last in view, and forgets that they were asked for, so that they
// are asked for again when they come back into view.
void release_far_thumbnails(DocumentTab& tab, std::uint16_t first, std::uint16_t last, int margin);

// While the tab has no thumbnail at all, every thumbnail request is
// forgotten, so the rows in view ask again (after a rotation, and until the
// first thumbnail of a document arrives).
void forget_thumbnail_requests_while_none(DocumentTab& tab);
