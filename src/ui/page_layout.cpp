/*
 * Arranges a document's pages in rows, draws those in view and handles scrolling between them.
 * Each frame show_document_view fits the zoom and takes the pending scroll request before laying
 * out the rows, because the layout depends on both the zoom and the current page; drawing then
 * happens inside a scrolling child window. Row tops are measured from the top of the scrolled
 * content, so they compare directly with the window's scroll offset. The current page picks the
 * row to fit, show or scroll to, and in continuous layouts scrolling updates it in turn.
 */
#include "ui/page_layout.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "app/navigation.h"
#include "app/page_caches.h"
#include "ui/page_images.h"

namespace {

// Share of the view's height, from its top, at which the row that sets the current page is looked
// up.
constexpr float kTrackingLine = 1.0f / 3.0f;
constexpr float kWheelThreshold = 1.0f;
// Slack in points at the two ends of the page: Dear ImGui rounds the scroll offset while the
// content height may be fractional, so an exact comparison could miss the end.
constexpr float kBottomTolerance = 2.0f;
constexpr float kTopTolerance = 1.0f;

bool facing(PageLayout layout) { return layout == PageLayout::Facing || layout == PageLayout::ContinuousFacing; }
bool continuous(PageLayout layout) {
  return layout == PageLayout::Continuous || layout == PageLayout::ContinuousFacing;
}

// The page's size in PDF points as displayed (swapped at 90 and 270 degrees).
PageSize displayed_pdf_size(const DocumentTab& tab, std::uint16_t page) {
  PageSize size = tab.page_sizes[page];
  if (tab.rotation % 180 == 90) std::swap(size.width, size.height);
  return size;
}

// With facing pages, row i holds pages 2i and 2i + 1. For n = 5, row 2 holds page 4 alone:
// pages[1] is then 5, past the end, so read only the first `count` entries.
PageRow row_at(std::size_t index, std::size_t n, PageLayout layout) {
  PageRow row;
  if (!facing(layout)) {
    row.pages[0] = static_cast<std::uint16_t>(index);
    return row;
  }
  row.pages[0] = static_cast<std::uint16_t>(2 * index);
  row.pages[1] = static_cast<std::uint16_t>(2 * index + 1);
  row.count = 2 * index + 1 < n ? 2 : 1;
  return row;
}

// The frame's layout; its buffers keep their capacity between frames so a
// settled frame allocates nothing. Only the capacity is kept: every frame
// lays the rows out afresh (lay_out_rows clears each buffer).
ViewLayout& scratch_layout() {
  static thread_local ViewLayout layout;
  return layout;
}

// Dragging the content scrolls the view, with the hand tool only.
void drag_to_scroll(ImGuiWindow* window) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiIO& io = g.IO;
  // The press frame's own movement is not part of the drag.
  if (!io.MouseDown[ImGuiMouseButton_Left] || io.MouseClicked[ImGuiMouseButton_Left] ||
      !window->InnerRect.Contains(io.MouseClickedPos[ImGuiMouseButton_Left]))
    return;
  // A page's own interaction area is active during a hand drag and belongs to this window, so it
  // passes; an item held in another window, or one of this view's scroll bars, keeps the drag to
  // itself.
  if (g.ActiveId != 0 && g.ActiveIdWindow != window) return;
  if (g.ActiveId != 0 && (g.ActiveId == ImGui::GetWindowScrollbarID(window, ImGuiAxis_X) ||
                          g.ActiveId == ImGui::GetWindowScrollbarID(window, ImGuiAxis_Y)))
    return;
  if (io.MouseDelta.x == 0 && io.MouseDelta.y == 0) return;
  // Subtracted so that the content follows the pointer: moving 10 points down lowers the offset by
  // 10.
  ImGui::SetScrollX(window->Scroll.x - io.MouseDelta.x);
  ImGui::SetScrollY(window->Scroll.y - io.MouseDelta.y);
}

struct VisiblePages {
  const ViewLayout& layout;
  DocumentTab& tab;
  PageFrame& frame;
  // True in the frame that scrolls to a requested page. Tracking is skipped then, as the scroll
  // may stop short near the document's end and another row would replace the requested page.
  bool request_taken;
};

// The scroll area's content: the rows between the view's top a and bottom b.
std::optional<PageAction> show_visible_pages(VisiblePages& view, float a, float b) {
  const ViewLayout& layout = view.layout;
  DocumentTab& tab = view.tab;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::Dummy(layout.content);

  const auto& tops = layout.tops;
  if (continuous(tab.layout) && !view.request_taken) {
    // Finds the last row starting at or above the line. With tops 10, 810, 1610 and a view from
    // 600 to 1200 the line is at 800, so row 0 counts; scrolled 15 further it is at 815 and row 1
    // takes over. With facing pages the left page becomes current.
    const auto line = std::upper_bound(tops.begin(), tops.end(), a + (b - a) * kTrackingLine);
    if (line != tops.begin())
      tab.current_page = layout.rows[layout.shown[static_cast<std::size_t>(line - tops.begin()) - 1]].pages[0];
  }

  // Starts at the last row whose top is at or above the view's top, since that row may still reach
  // into view; in the gap above the first row it starts at row 0.
  auto first = std::upper_bound(tops.begin(), tops.end(), a);
  std::size_t index = first == tops.begin() ? 0 : static_cast<std::size_t>(first - tops.begin()) - 1;

  std::optional<PageAction> action;
  std::optional<std::uint16_t> smallest, largest;
  for (; index < tops.size() && tops[index] <= b; ++index) {
    const PageRow& row = layout.rows[layout.shown[index]];
    const ImVec2 size = row_size(tab, row);
    float x = origin.x + (layout.content.x - size.x) / 2;
    for (std::uint8_t k = 0; k < row.count; ++k) {
      const std::uint16_t page = row.pages[k];
      const ImVec2 page_size = page_screen_size(tab, page);
      // Centres a lower page within its row: a page 600 high in a row 800 high starts 100 below
      // the row's top.
      const float y = origin.y + tops[index] + (size.y - page_size.y) / 2;
      std::optional<PageAction> page_action =
          show_page(tab, view.frame, page, ImVec2(x, y), ImVec2(x + page_size.x, y + page_size.y));
      // When several pages report an action in one frame, the last one drawn wins.
      if (page_action) action = std::move(page_action);
      x += page_size.x + kPageGap;
      // Rows and the pages in them are visited in ascending order, so the first page drawn is the
      // smallest and the last the largest.
      if (!smallest) smallest = page;
      largest = page;
    }
  }
  if (smallest) {
    // Pruning by margin goes first, so the byte budget is applied only to what the margin left.
    // With no page drawn there is no range to measure from, and everything is kept.
    prune_page_images(tab, *smallest, *largest);
    bound_undrawn_page_images(tab, *smallest, *largest, kUndrawnImageBudget);
    drop_far_page_caches(tab, *smallest, *largest, kKeptPageMargin);
  }
  return action;
}

// The wheel turns pages in the two non-continuous layouts at the ends of the page.
void wheel_paging(DocumentTab& tab, ImGuiWindow* window, float content_height) {
  if (continuous(tab.layout)) return;
  const ImGuiIO& io = ImGui::GetIO();
  if (!window->InnerRect.Contains(io.MousePos)) return;
  // The raw delta in points: Dear ImGui reports notches, and scrolls five
  // lines of text per notch.
  const float d = io.MouseWheel * 5.0f * ImGui::GetFontSize();
  const int n = static_cast<int>(tab.page_count());
  const int step = tab.layout == PageLayout::Single ? 1 : 2;
  const float offset = window->Scroll.y;
  const float view_height = window->InnerRect.GetHeight();
  const int current = tab.current_page;
  // A page shorter than the view is at its top and bottom at once, so the wheel turns it in either
  // direction straight away.
  if (d < -kWheelThreshold && offset + view_height >= content_height - kBottomTolerance && current < n - 1) {
    request_scroll(tab, static_cast<std::uint16_t>(std::min(current + step, n - 1)));
  } else if (d > kWheelThreshold && offset <= kTopTolerance && current > 0) {
    request_scroll(tab, static_cast<std::uint16_t>(std::max(current - step, 0)));
  }
}

}  // namespace

ImVec2 page_screen_size(const DocumentTab& tab, std::uint16_t page) {
  const PageSize size = displayed_pdf_size(tab, page);
  return ImVec2(size.width * kPointsPerPdfPoint * tab.zoom, size.height * kPointsPerPdfPoint * tab.zoom);
}

ImVec2 row_size(const DocumentTab& tab, const PageRow& row) {
  ImVec2 size(0, 0);
  for (std::uint8_t k = 0; k < row.count; ++k) {
    const ImVec2 page = page_screen_size(tab, row.pages[k]);
    size.x += page.x;
    size.y = std::max(size.y, page.y);
  }
  if (row.count > 1) size.x += kPageGap * static_cast<float>(row.count - 1);
  return size;
}

void build_rows(std::size_t n, PageLayout layout, std::vector<PageRow>& rows) {
  rows.clear();
  // Half of n rounded up: 5 facing pages need 3 rows.
  const std::size_t count = facing(layout) ? n - n / 2 : n;
  for (std::size_t i = 0; i < count; ++i) rows.push_back(row_at(i, n, layout));
}

std::size_t row_of_page(std::size_t page, std::size_t row_count, PageLayout layout) {
  const std::size_t row = facing(layout) ? page / 2 : page;
  // Clamped to the last row. Without rows it returns 0, which is then no valid index.
  return row_count == 0 ? 0 : std::min(row, row_count - 1);
}

void apply_fit_zoom(DocumentTab& tab, float available_width, float available_height) {
  if (tab.fit == FitMode::Zoom) return;
  const std::size_t n = tab.page_count();
  const std::size_t rows = facing(tab.layout) ? n - n / 2 : n;
  const PageRow row = row_at(row_of_page(tab.current_page, rows, tab.layout), n, tab.layout);
  float sum_width = 0, max_height = 0;
  for (std::uint8_t k = 0; k < row.count; ++k) {
    const PageSize size = displayed_pdf_size(tab, row.pages[k]);
    sum_width += size.width;
    max_height = std::max(max_height, size.height);
  }
  const float gaps = kPageGap * static_cast<float>(row.count - 1);
  // The space left after the margins divided by the row's size at zoom 1: 600 points for a row 400
  // wide give 1.5. The whole-page fit takes the smaller of the two ratios so that neither side
  // overflows.
  float z;
  if (tab.fit == FitMode::Width) {
    z = (available_width - kViewMargin - gaps - kFitWidthAllowance) / (sum_width * kPointsPerPdfPoint);
  } else {
    z = std::min((available_height - kViewMargin) / (max_height * kPointsPerPdfPoint),
                 (available_width - kViewMargin - gaps) / (sum_width * kPointsPerPdfPoint));
  }
  // std::clamp would pass a NaN (0 / 0) on into the zoom. Infinite or negative results need no
  // check, as they clamp to the largest or smallest zoom.
  if (std::isnan(z)) return;
  change_zoom(tab, std::clamp(z, kMinZoom, kMaxZoom));
}

void lay_out_rows(const DocumentTab& tab, float visible_width, ViewLayout& layout) {
  build_rows(tab.page_count(), tab.layout, layout.rows);
  layout.shown.clear();
  if (continuous(tab.layout)) {
    for (std::size_t i = 0; i < layout.rows.size(); ++i) layout.shown.push_back(static_cast<std::uint32_t>(i));
  } else if (!layout.rows.empty()) {
    layout.shown.push_back(
        static_cast<std::uint32_t>(row_of_page(tab.current_page, layout.rows.size(), tab.layout)));
  }
  layout.tops.clear();
  // Each row is followed by a gap, so the final `top` is the content's full height. With a gap of
  // 10 and rows 300 and 200 high, the tops are 10 and 320 and the height is 530.
  float top = kPageGap, widest = 0;
  for (std::uint32_t index : layout.shown) {
    const ImVec2 size = row_size(tab, layout.rows[index]);
    layout.tops.push_back(top);
    top += size.y + kPageGap;
    widest = std::max(widest, size.x);
  }
  layout.widest = widest;
  layout.content = ImVec2(std::max(widest + kViewMargin, visible_width), top);
}

float offset_for_current_page(const DocumentTab& tab, const ViewLayout& layout) {
  if (layout.tops.empty()) return 0;
  const std::size_t row = row_of_page(tab.current_page, layout.rows.size(), tab.layout);
  float top = layout.tops.front();
  for (std::size_t i = 0; i < layout.shown.size(); ++i) {
    if (layout.shown[i] == row) {
      top = layout.tops[i];
      break;
    }
  }
  // Leaves the gap visible above the row; for the first row this gives offset 0.
  return std::max(top - kPageGap, 0.0f);
}

DocumentViewOutcome show_document_view(DocumentTab& tab, Tool tool, std::optional<PointerShape>& cursor) {
  DocumentViewOutcome outcome;
  const ImVec2 available = ImGui::GetContentRegionAvail();
  const float pixels_per_point = ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
  const std::size_t n = tab.page_count();
  // Returns before the fit, which reads the size of at least one page, and before the scroll
  // request is taken, so a request waits until there are pages.
  if (n == 0) return outcome;

  apply_fit_zoom(tab, available.x, available.y);

  const ScrollRequest taken = tab.scroll_request;
  // Cleared before drawing, so that a request stored later in this frame is kept for the next one.
  tab.scroll_request.pending = 0;
  if (taken.pending == 1) tab.current_page = static_cast<std::uint16_t>(std::min<std::size_t>(taken.target, n - 1));

  ViewLayout& layout = scratch_layout();
  lay_out_rows(tab, available.x, layout);
  // A vertical scroll bar takes its width from the view; the content is at
  // least as wide as what remains, so no horizontal bar shows needlessly.
  const ImGuiStyle& style = ImGui::GetStyle();
  // With 800 available, a bar of 14 and rows needing 600, the content becomes 786 wide instead of
  // 800.
  if (layout.content.y > available.y)
    layout.content.x = std::max(layout.widest + kViewMargin, available.x - style.ScrollbarSize);

  // Without padding the content starts at the view's corner, which keeps row tops and scroll
  // offsets on the same scale.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  ImGui::SetNextWindowContentSize(layout.content);
  // A negative x leaves the horizontal scroll as it is.
  if (taken.pending == 1) ImGui::SetNextWindowScroll(ImVec2(-1.0f, offset_for_current_page(tab, layout)));
  if (ImGui::BeginChild("document_view", available, false, ImGuiWindowFlags_HorizontalScrollbar)) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (tool == Tool::Hand) drag_to_scroll(window);
    PageFrame frame{outcome.needs, tool, pixels_per_point, cursor};
    VisiblePages view{layout, tab, frame, taken.pending == 1};
    // The offset that this frame's content is placed with: drag_to_scroll only sets a target,
    // which Dear ImGui applies when the window next begins.
    const float a = window->Scroll.y;
    outcome.action = show_visible_pages(view, a, a + window->InnerRect.GetHeight());
    wheel_paging(tab, window, layout.content.y);
  }
  // Dear ImGui requires EndChild even when BeginChild returned false.
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  return outcome;
}
