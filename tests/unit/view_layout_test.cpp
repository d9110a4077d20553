#include <cmath>

#include "view_fixture.h"

namespace {

std::vector<std::vector<int>> row_pages(std::size_t n, PageLayout layout) {
  std::vector<PageRow> rows;
  build_rows(n, layout, rows);
  std::vector<std::vector<int>> pages;
  for (const PageRow& row : rows) pages.push_back(std::vector<int>(row.pages.begin(), row.pages.begin() + row.count));
  return pages;
}

// 75 PDF points at zoom 1 are 100 points on the screen.
constexpr PageSize kHundred{75, 75};

}  // namespace

TEST(PageRows, FacingPairsFromTheFirstPageWithoutCover) {
  using Rows = std::vector<std::vector<int>>;
  EXPECT_EQ(row_pages(5, PageLayout::Facing), (Rows{{0, 1}, {2, 3}, {4}}));
  EXPECT_EQ(row_pages(4, PageLayout::ContinuousFacing), (Rows{{0, 1}, {2, 3}}));
  EXPECT_EQ(row_pages(3, PageLayout::Single), (Rows{{0}, {1}, {2}}));
  EXPECT_EQ(row_pages(0, PageLayout::Facing), Rows{});
  EXPECT_EQ(row_of_page(4, 3, PageLayout::Facing), 2u);
  EXPECT_EQ(row_of_page(9, 3, PageLayout::Continuous), 2u);  // never beyond the last row
}

class LayoutTest : public ViewFixture {};

TEST_F(LayoutTest, NoPagesDrawsNothingAndKeepsTheRequest) {
  tab_.scroll_request = ScrollRequest{1, 3};
  frame();
  EXPECT_EQ(tab_.scroll_request, (ScrollRequest{1, 3}));
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(view_window(), nullptr);
}

TEST_F(LayoutTest, RequestBeyondTheEndMakesTheLastPageCurrent) {
  pages(10, kHundred);
  tab_.fit = FitMode::Zoom;
  tab_.scroll_request = ScrollRequest{1, 1000};
  frame();
  EXPECT_EQ(tab_.current_page, 9);
  EXPECT_EQ(tab_.scroll_request.pending, 0);
}

TEST_F(LayoutTest, RowTopsContentHeightAndTheOffsetOfARequest) {
  pages(3, kHundred);
  tab_.fit = FitMode::Zoom;
  tab_.current_page = 2;
  ViewLayout layout;
  lay_out_rows(tab_, 800, layout);
  EXPECT_EQ(layout.tops, (std::vector<float>{14, 128, 242}));
  EXPECT_FLOAT_EQ(layout.content.y, 356);
  EXPECT_FLOAT_EQ(layout.content.x, 800);  // the available width when wider than the rows
  EXPECT_FLOAT_EQ(offset_for_current_page(tab_, layout), 228);

  // The scroll area keeps the offset within its range: 356 - 150 at most.
  ImGui::GetIO().DisplaySize = ImVec2(800, 150);
  tab_.current_page = 0;
  tab_.scroll_request = ScrollRequest{1, 2};
  frame();
  EXPECT_FLOAT_EQ(scroll_y(), 356 - 150);
  // The offset is set only with a request: scrolling back by hand stays.
  ImGui::SetScrollY(view_window(), 40);
  frame();
  frame();
  EXPECT_FLOAT_EQ(scroll_y(), 40);
}

TEST_F(LayoutTest, FitWidthFollowsTheWindowOnlyBeyondHalfAPercent) {
  pages(4, PageSize{600, 800});
  frame();
  EXPECT_NEAR(tab_.zoom, (800.0f - 28 - 18) / 800.0f, 1e-6);
  const float fitted = tab_.zoom;
  const std::uint64_t generation = tab_.render_generation;

  ImGui::GetIO().DisplaySize = ImVec2(802, 600);  // 0.27 %
  frame();
  EXPECT_EQ(tab_.zoom, fitted);
  EXPECT_EQ(tab_.render_generation, generation);

  ImGui::GetIO().DisplaySize = ImVec2(812, 600);  // 1.6 %
  frame();
  EXPECT_NEAR(tab_.zoom, (812.0f - 46) / 800.0f, 1e-6);
  EXPECT_EQ(tab_.render_generation, generation + 1);
  EXPECT_EQ(tab_.scroll_request.pending, 0);  // the fit's request is taken in the same frame
}

TEST_F(LayoutTest, FitResultIsClamped) {
  struct Case {
    const char* what;
    FitMode fit;
    PageSize size;
    float width;
    float expected;
  };
  const std::vector<Case> cases = {
      {"narrower than the margins", FitMode::Width, {600, 800}, 40, 0.1f},
      {"zero-width page", FitMode::Width, {0, 800}, 800, 8.0f},
      {"fit page takes the height", FitMode::Page, {600, 800}, 1600, (600.0f - 28) / (800 * 1.3333334f)},
  };
  for (const Case& c : cases) {
    tab_ = DocumentTab("/tmp/view.pdf", "view.pdf", 7);
    tab_.load_state = LoadState::ready();
    pages(2, c.size);
    tab_.fit = c.fit;
    ImGui::GetIO().DisplaySize = ImVec2(c.width, 600);
    frame();
    EXPECT_NEAR(tab_.zoom, c.expected, 1e-5) << c.what;
  }
}

TEST_F(LayoutTest, FacingFitUsesTheWholeRowWithItsGap) {
  pages(5, PageSize{300, 400});
  tab_.layout = PageLayout::Facing;
  frame();
  EXPECT_NEAR(tab_.zoom, (800.0f - 28 - 14 - 18) / (600 * 1.3333334f), 1e-5);
  // The last row holds page 4 alone, which fits twice as wide.
  tab_.scroll_request = ScrollRequest{1, 4};
  frame();
  frame();
  EXPECT_EQ(tab_.current_page, 4);
  EXPECT_NEAR(tab_.zoom, (800.0f - 28 - 18) / (300 * 1.3333334f), 1e-5);
}

TEST_F(LayoutTest, ContinuousDrawsOnlyTheRowsInViewAndTracksTheCurrentPage) {
  pages(100, kHundred);
  tab_.fit = FitMode::Zoom;
  tab_.scroll_request = ScrollRequest{1, 50};
  frame();
  EXPECT_EQ(tab_.current_page, 50);
  EXPECT_FLOAT_EQ(scroll_y(), 14 + 50 * 114 - 14);
  // The view spans 5700 … 6300: rows 49 (its top at 5600) to 55 (top 6284).
  std::vector<int> rendered;
  for (const cmd::RenderPage& r : sent_of<cmd::RenderPage>()) rendered.push_back(r.page);
  EXPECT_EQ(rendered, (std::vector<int>{49, 50, 51, 52, 53, 54, 55}));

  // Without a request the page under the line at one third of the view is current.
  frame();
  EXPECT_EQ(tab_.current_page, 51);
  EXPECT_FLOAT_EQ(scroll_y(), 5700);
}

TEST_F(LayoutTest, WheelTurnsPagesOnlyInTheNonContinuousLayouts) {
  struct Case {
    PageLayout layout;
    std::uint16_t start;
    float wheel;  // notches, positive away from the user
    std::optional<std::uint16_t> next;
  };
  const std::vector<Case> cases = {
      {PageLayout::Single, 2, -1, 3},     {PageLayout::Single, 2, 1, 1},   {PageLayout::Single, 0, 1, std::nullopt},
      {PageLayout::Single, 9, -1, std::nullopt},
      {PageLayout::Facing, 2, -1, 4},     {PageLayout::Facing, 2, 1, 0},   {PageLayout::Facing, 8, -1, 9},  // the row's second page, still within the document
      {PageLayout::Facing, 9, -1, std::nullopt},
      {PageLayout::Facing, 1, 1, 0},  // not below the first page
      {PageLayout::Continuous, 2, -1, std::nullopt}, {PageLayout::ContinuousFacing, 2, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    tab_ = DocumentTab("/tmp/view.pdf", "view.pdf", 7);
    tab_.load_state = LoadState::ready();
    pages(10, PageSize{75, 75});
    tab_.fit = FitMode::Zoom;
    tab_.layout = c.layout;
    tab_.scroll_request = ScrollRequest{1, c.start};
    ImGui::GetIO().MousePos = ImVec2(400, 300);
    frame();
    ImGui::GetIO().MouseWheel = c.wheel;
    frame();
    if (c.next) {
      EXPECT_EQ(tab_.scroll_request, (ScrollRequest{1, *c.next})) << int(c.layout) << " " << c.start;
      frame();
      EXPECT_EQ(tab_.current_page, *c.next);
      EXPECT_FLOAT_EQ(scroll_y(), 0);  // shown from its top
    } else {
      EXPECT_EQ(tab_.scroll_request.pending, 0) << int(c.layout) << " " << c.start;
    }
  }
}

TEST_F(LayoutTest, WheelScrollsATallPageBeforeTurningIt) {
  pages(3, PageSize{600, 2000});
  tab_.fit = FitMode::Zoom;
  tab_.layout = PageLayout::Single;
  ImGui::GetIO().MousePos = ImVec2(400, 300);
  frame();
  ImGui::GetIO().MouseWheel = -1;
  frame();
  EXPECT_EQ(tab_.scroll_request.pending, 0);
  frame();
  EXPECT_GT(scroll_y(), 0);  // the area scrolled within the page instead
  EXPECT_EQ(tab_.current_page, 0);
}

TEST_F(LayoutTest, DraggingScrollsOnlyWithTheHandTool) {
  for (Tool tool : {Tool::Hand, Tool::SelectText, Tool::AddNote}) {
    tab_ = DocumentTab("/tmp/view.pdf", "view.pdf", 7);
    tab_.load_state = LoadState::ready();
    pages(20, PageSize{600, 800});
    tab_.fit = FitMode::Zoom;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(400, 300);
    frame(tool);
    frame(tool);  // settle the scroll position of the new tab
    ImGui::SetScrollY(view_window(), 0);
    frame(tool);
    io.MouseDown[0] = true;
    frame(tool);
    io.MousePos = ImVec2(400, 180);
    frame(tool);
    io.MouseDown[0] = false;
    frame(tool);
    if (tool == Tool::Hand) {
      EXPECT_FLOAT_EQ(scroll_y(), 120);
    } else {
      EXPECT_FLOAT_EQ(scroll_y(), 0) << int(tool);
    }
  }
}

TEST_F(LayoutTest, ALonePageInTheLastFacingRowIsCentred) {
  pages(5, PageSize{300, 400});
  tab_.fit = FitMode::Zoom;
  tab_.zoom = 0.75f;  // one screen point per PDF point
  tab_.layout = PageLayout::Facing;
  tab_.scroll_request = ScrollRequest{1, 4};
  // A search hit over the whole page shows where the page is drawn.
  tab_.search_hits = {SearchHit{{Rect{0, 0, 300, 400}}, 4}};
  frame();
  float left = 1e9f, right = -1e9f;
  for (const ImDrawVert& v : view_window()->DrawList->VtxBuffer) {
    if (v.col != IM_COL32(212, 90, 0, 144)) continue;
    left = std::min(left, v.pos.x);
    right = std::max(right, v.pos.x);
  }
  EXPECT_NEAR((left + right) / 2, 400, 0.5);
  EXPECT_NEAR(right - left, 301, 1.0);  // the page grown by a point each side, less the fringe
}
