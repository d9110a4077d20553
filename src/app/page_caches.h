#pragma once
// What the tab learns about single pages (their characters, marks and form
// fields) is kept only near the drawn pages, like their images: paging
// through a long document would otherwise keep every visited page's lists
// (about 100 KB of characters for a page of text). A page that comes back is
// asked for again.
#include <cstdint>

#include "app/app_state.h"

// Drops the per-page lists, and the note that they were asked for, of pages
// more than `margin` pages from the drawn ones; the page of an in-place field
// edit keeps its fields.
void drop_far_page_caches(DocumentTab& tab, std::uint16_t smallest_drawn, std::uint16_t largest_drawn, int margin);
