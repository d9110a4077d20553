#pragma once
// The document view's layout: rows of pages for the tab's arrangement, the
// fit modes' zoom, the scroll request, and one scroll area that draws only
// the rows in view. Nothing of it is kept between frames; the tab's zoom,
// render generation, scroll request and current page carry over.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <imgui.h>

#include "app/app_state.h"
#include "platform/cursors.h"
#include "ui/page_interaction.h"

inline constexpr float kPageGap = 14.0f;
inline constexpr float kViewMargin = 28.0f;      // twice the gap
inline constexpr float kFitWidthAllowance = 18.0f;
inline constexpr float kPointsPerPdfPoint = 1.3333334f;

// The one or two pages shown side by side.
struct PageRow {
  std::array<std::uint16_t, 2> pages{};
  std::uint8_t count = 1;
};

// A page's size on the screen in points (after rotation).
ImVec2 page_screen_size(const DocumentTab& tab, std::uint16_t page);

// Sum of the page widths plus the gaps between them; the largest height.
ImVec2 row_size(const DocumentTab& tab, const PageRow& row);

// Rows for n pages: one page each in the single-page layouts, pairs from
// the first page on in the facing ones (no cover page).
void build_rows(std::size_t n, PageLayout layout, std::vector<PageRow>& rows);

// The row holding a page, never beyond the last row.
std::size_t row_of_page(std::size_t page, std::size_t row_count, PageLayout layout);

// Fit width and fit page: the zoom for the available size from the current
// page's row, through the zoom change rule.
void apply_fit_zoom(DocumentTab& tab, float available_width, float available_height);

// The shown rows, their tops and the content size of one frame.
struct ViewLayout {
  std::vector<PageRow> rows;
  std::vector<std::uint32_t> shown;  // indices into rows, top to bottom
  std::vector<float> tops;           // one per shown row, from the content's top
  float widest = 0;  // the widest shown row
  ImVec2 content;
};

// Fills the layout for the tab's current page (steps after the request is taken).
void lay_out_rows(const DocumentTab& tab, float visible_width, ViewLayout& layout);

// The vertical offset that puts the current page's row 14 points below the view's top.
float offset_for_current_page(const DocumentTab& tab, const ViewLayout& layout);

// What the document view reports of one frame: what the user did on a page,
// and what the drawn pages need from the worker (app/page_caches.h).
struct DocumentViewOutcome {
  std::optional<PageAction> action;
  std::vector<PageNeeds> needs;
};

// The whole document view of one frame for a ready tab.
DocumentViewOutcome show_document_view(DocumentTab& tab, Tool tool, std::optional<PointerShape>& cursor);
