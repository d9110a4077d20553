#pragma once
// What the tab learns about single pages (their characters, marks and form
// fields) is kept only near the drawn pages, like their images: paging
// through a long document would otherwise keep every visited page's lists
// (about 100 KB of characters for a page of text). A page that comes back is
// asked for again.
#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "pdf/engine_client.h"

// What a drawn page needs from the worker, as the document view reports it
// in the order it drew the pages.
struct PageNeeds {
  std::uint16_t page = 0;
  std::uint32_t image_width = 0;  // physical pixels: the image for the drawn size
  bool chars = false;             // its characters too (the text tool on an upright page)
};

// Asks the worker, for each page in turn, for its image at that width once
// per render generation, then for its marks, characters (when needed) and
// form fields once.
void request_page_data(DocumentTab& tab, EngineClient& engine, const std::vector<PageNeeds>& needs);

// Drops the per-page lists, and the note that they were asked for, of pages
// more than `margin` pages from the drawn ones; the page of an in-place field
// edit keeps its fields.
void drop_far_page_caches(DocumentTab& tab, std::uint16_t smallest_drawn, std::uint16_t largest_drawn, int margin);
