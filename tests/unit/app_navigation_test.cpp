/*
 * Exercises page moves, history, zoom, rotation and search hits on a DocumentTab built in memory,
 * with no window and no running worker. Moves show up as a scroll request in the tab, and settle
 * plays the layout's part by turning that request into the current page. A test that makes several
 * moves settles between them, because the next move starts from current_page.
 */
#include <gtest/gtest.h>

#include "app/navigation.h"
#include "pdf/engine_client.h"

namespace {

// Stands in for a finished load: sizes and ready state are set directly. The id 7 is what the
// search test later expects in the command it receives.
DocumentTab tab_with_pages(int pages) {
  DocumentTab tab("/docs/a.pdf", "a.pdf", 7);
  tab.page_sizes.assign(static_cast<std::size_t>(pages), PageSize{612, 792});
  tab.load_state = LoadState::ready();
  return tab;
}

// The layout consumes the scroll request on the next frame.
void settle(DocumentTab& tab) {
  // Without a pending request the target is stale, so the page is left alone.
  if (tab.scroll_request.pending) tab.current_page = tab.scroll_request.target;
  tab.scroll_request.pending = 0;
}

}  // namespace

TEST(Navigation, GoToPageClampsAndRecordsHistoryOnlyOnChange) {
  DocumentTab tab = tab_with_pages(5);
  go_to_page(tab, 2);
  EXPECT_EQ(tab.scroll_request, (ScrollRequest{1, 2}));
  // History holds the page that was left, 0, and not the destination.
  EXPECT_EQ(tab.back_stack, (std::vector<std::uint16_t>{0}));
  settle(tab);

  go_to_page(tab, 2);  // same page: scrolls, no history
  EXPECT_EQ(tab.scroll_request, (ScrollRequest{1, 2}));
  EXPECT_EQ(tab.back_stack.size(), 1u);
  settle(tab);

  // A forward entry is planted by hand to show that an ordinary move discards it. Page 900 clamps
  // to index 4, the last of five.
  tab.forward_stack = {4};
  go_to_page(tab, 900);  // past the end: last page, forward history gone
  EXPECT_EQ(tab.scroll_request.target, 4);
  EXPECT_TRUE(tab.forward_stack.empty());

  // With no pages the target falls to 0 instead of a last index of -1. A scroll is still
  // requested, but the page does not change, so there is no history.
  DocumentTab empty = tab_with_pages(0);
  go_to_page(empty, 3);
  EXPECT_EQ(empty.scroll_request, (ScrollRequest{1, 0}));
  EXPECT_TRUE(empty.back_stack.empty());
}

TEST(Navigation, HistoryKeepsTheNewestHundred) {
  DocumentTab tab = tab_with_pages(300);
  // The 101 moves leave pages 0 to 100 in turn, one entry more than the limit, so the oldest goes
  // and 1 to 100 remain.
  for (int page = 1; page <= 101; ++page) {
    go_to_page(tab, static_cast<std::uint16_t>(page));
    settle(tab);
  }
  ASSERT_EQ(tab.back_stack.size(), 100u);
  EXPECT_EQ(tab.back_stack.front(), 1);  // page 0 was dropped
  EXPECT_EQ(tab.back_stack.back(), 100);
}

TEST(Navigation, BackThenForwardRestoresPageAndStacks) {
  DocumentTab tab = tab_with_pages(10);
  history_step(tab, true);  // nothing to go back to
  EXPECT_EQ(tab.scroll_request.pending, 0);

  go_to_page(tab, 3);
  settle(tab);
  go_to_page(tab, 6);
  settle(tab);
  // Taken on page 6, when the stack is 0, 3. Going back takes 3 off and puts 6 on the forward
  // stack; going forward must put 3 back.
  const auto back = tab.back_stack;
  history_step(tab, true);
  EXPECT_EQ(tab.scroll_request.target, 3);
  settle(tab);
  EXPECT_EQ(tab.forward_stack, (std::vector<std::uint16_t>{6}));
  history_step(tab, false);
  settle(tab);
  EXPECT_EQ(tab.current_page, 6);
  EXPECT_EQ(tab.back_stack, back);
  EXPECT_TRUE(tab.forward_stack.empty());
}

TEST(Navigation, ZoomStepEdges) {
  // A fresh tab has fit Width and generation 1. Generation 2 means the zoom really changed and the
  // images are out of date, and only then is a scroll expected.
  struct Case {
    float zoom;
    bool up;
    float expected_zoom;
    FitMode expected_fit;
    std::uint64_t expected_generation;
  };
  // From 7.99 the next step, 8, is only about 0.13 % away, so the zoom keeps its value. From 0.34
  // the step below, 0.33, is about 3 % away, so both zoom and generation change.
  const Case cases[] = {
      {7.9995f, true, 7.9995f, FitMode::Width, 1},  // 8 is not above 7.9995 + 0.001
      {7.99f, true, 7.99f, FitMode::Zoom, 1},       // step 8 is within 0.5 %: only the fit changes
      {0.1f, false, 0.1f, FitMode::Width, 1},       // nothing below the first step
      {0.3f, true, 0.33f, FitMode::Zoom, 2},
      {0.34f, false, 0.33f, FitMode::Zoom, 2},
      {1.0f, true, 1.1f, FitMode::Zoom, 2},
      {1.0f, false, 0.9f, FitMode::Zoom, 2},
  };
  for (const Case& c : cases) {
    DocumentTab tab = tab_with_pages(3);
    tab.zoom = c.zoom;
    zoom_step(tab, c.up);
    // An exact float comparison: the zoom must become the step's own value, not one computed from
    // the old zoom.
    EXPECT_EQ(tab.zoom, c.expected_zoom) << c.zoom << (c.up ? " up" : " down");
    EXPECT_EQ(tab.fit, c.expected_fit) << c.zoom;
    EXPECT_EQ(tab.render_generation, c.expected_generation) << c.zoom;
    EXPECT_EQ(tab.scroll_request.pending, c.expected_generation == 2 ? 1 : 0) << c.zoom;
  }
}

TEST(Navigation, ZoomPresets) {
  DocumentTab tab = tab_with_pages(3);
  tab.zoom = 1.25f;
  std::vector<ZoomPreset> presets = zoom_presets(tab);
  ASSERT_EQ(presets.size(), 19u);
  EXPECT_EQ(presets.front().label, "10%");
  EXPECT_EQ(presets[2].label, "33%");
  EXPECT_EQ(presets[4].label, "67%");
  EXPECT_EQ(presets.back().label, "800%");
  for (const ZoomPreset& p : presets) EXPECT_EQ(p.selected, p.step == 1.25f) << p.label;

  choose_zoom_preset(tab, 1.25f);  // equal to the zoom: free zoom, same images
  EXPECT_EQ(tab.fit, FitMode::Zoom);
  EXPECT_EQ(tab.render_generation, 1u);
  EXPECT_EQ(tab.scroll_request.pending, 0);

  choose_zoom_preset(tab, 2.0f);
  EXPECT_EQ(tab.zoom, 2.0f);
  EXPECT_EQ(tab.render_generation, 2u);
}

TEST(Navigation, FourRotationsComeBackAndDropSelectionAndThumbnails) {
  DocumentTab tab = tab_with_pages(3);
  int released = 0;
  // The callback counts releases. A total of 1 after the rotation also shows that moving the
  // texture into the map released nothing.
  tab.thumbnails.emplace(0, Texture(reinterpret_cast<TextureId>(1), 10, 10, [&](TextureId) { ++released; }));
  tab.selection = TextSelection{0, 4, 0};
  rotate_view(tab, true);
  EXPECT_EQ(tab.rotation, 90);
  EXPECT_EQ(released, 1);
  EXPECT_TRUE(tab.thumbnails.empty());
  EXPECT_FALSE(tab.selection);
  // Three more quarter turns reach 360, which wraps to 0. Each of the four turns raises the
  // generation, from 1 to 5.
  for (int i = 0; i < 3; ++i) rotate_view(tab, true);
  EXPECT_EQ(tab.rotation, 0);
  EXPECT_EQ(tab.render_generation, 5u);
  rotate_view(tab, false);
  EXPECT_EQ(tab.rotation, 270);
}

TEST(Navigation, SearchHitsWrapBothWays) {
  DocumentTab tab = tab_with_pages(10);
  // The second number is the hit's page. Starting at hit 0, four steps forward visit hits 1, 2, 0
  // and 1, ending on page 4.
  tab.search_hits = {SearchHit{{}, 1}, SearchHit{{}, 4}, SearchHit{{}, 8}};
  std::vector<std::uint64_t> visited;
  for (int i = 0; i < 4; ++i) {
    step_search_hit(tab, true);
    visited.push_back(tab.current_hit);
    settle(tab);
  }
  EXPECT_EQ(visited, (std::vector<std::uint64_t>{1, 2, 0, 1}));
  EXPECT_EQ(tab.current_page, 4);

  // A step back from the first hit wraps to index 2, the hit on page 8.
  tab.current_hit = 0;
  step_search_hit(tab, false);
  EXPECT_EQ(tab.current_hit, 2u);
  EXPECT_EQ(tab.scroll_request.target, 8);

  DocumentTab none = tab_with_pages(2);
  step_search_hit(none, true);
  EXPECT_EQ(none.scroll_request.pending, 0);
}

// What the worker would receive: read straight off the command channel.
TEST(Navigation, StartSearchSendsTrimmedQueryOrClears) {
  // The test holds the worker's end itself, so a sent command waits in the channel until try_recv
  // takes it.
  auto [client, worker_end] = make_engine_link([] {});
  DocumentTab tab = tab_with_pages(2);
  // The no-break space is two bytes in UTF-8 and has to be trimmed like the plain spaces and the
  // tab.
  tab.search_text = "  \u00a0needle\t ";
  tab.match_case = true;
  start_search(tab, client);
  EXPECT_TRUE(tab.search_pending);
  TryRecv<EngineCommand> sent = worker_end.commands.try_recv();
  ASSERT_TRUE(sent.value);
  const auto& search = std::get<cmd::Search>(*sent.value);
  EXPECT_EQ(search.query, "needle");
  EXPECT_TRUE(search.match_case);
  EXPECT_EQ(search.doc, 7u);

  // A query of blanks alone counts as empty: results are cleared and nothing is sent. The current
  // hit is planted as 1 to show that clearing leaves it as it was.
  tab.search_text = "   ";
  tab.search_pending = false;
  tab.current_hit = 1;
  start_search(tab, client);
  EXPECT_TRUE(tab.search_hits.empty());
  EXPECT_FALSE(tab.search_results_query);
  EXPECT_EQ(tab.current_hit, 1u);
  EXPECT_FALSE(tab.search_pending);
  EXPECT_FALSE(worker_end.commands.try_recv().value);
}
