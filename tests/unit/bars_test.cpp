// The menu bar, toolbar, find box, status bar and tab bar in whole frames:
// a real toolkit context, a real worker and real PDFs, driven by key events
// and by clicks inside the rectangles the toolkit gave the widgets.
#include <gtest/gtest.h>

#include "app/bar_states.h"
#include "app/navigation.h"
#include "app_fixture.h"
#include "support/drawn_colours.h"
#include "ui/find_box.h"
#include "ui/icons.h"
#include "ui/status_bar.h"
#include "ui/tab_bar.h"
#include "ui/toolbar.h"

using headless::stroke;

namespace {

std::vector<SDL_Event> typed(const std::string& text) {
  std::vector<SDL_Event> events;
  for (char c : text) {
    std::vector<SDL_Event> one = stroke(static_cast<SDL_Keycode>(c));
    events.insert(events.end(), one.begin(), one.end());
  }
  return events;
}

std::string icon(const char* panel, IconId id) { return fmt::format("{}/icon{}", panel, static_cast<int>(id)); }


}  // namespace

class BarsTest : public AppFixture {
 protected:
  // A document whose pages 1 and 3 say "fox".
  std::string fox_pdf() {
    testpdf::Document document = testpdf::numbered_pages(3);
    document.pages[0].content += testpdf::text_at(72, 500, 24, "the fox");
    document.pages[2].content += testpdf::text_at(72, 300, 24, "a fox");
    return testpdf::write(dir_.file("fox.pdf"), document);
  }
  // Ctrl+F, so the find field has the focus from the next frame on.
  void focus_find() {
    type(stroke(SDLK_f, KMOD_LCTRL));
    frame();
  }
};

TEST_F(BarsTest, MenuStateFollowsTheActiveTab) {
  std::vector<UiAction> actions;
  MenuBarState none = menu_bar_state(*app_, actions);
  EXPECT_FALSE(none.has_tab);
  EXPECT_FALSE(none.ready);
  EXPECT_FALSE(none.layout);

  app_->open_document(pdf("a.pdf"));  // loading until the worker answers
  MenuBarState loading = menu_bar_state(*app_, actions);
  EXPECT_TRUE(loading.has_tab);
  EXPECT_FALSE(loading.ready);
  EXPECT_FALSE(loading.layout);

  DocumentTab& tab = *app_->active();
  ASSERT_TRUE(frames_until([&] { return tab.load_state.is_ready(); }));
  tab.dirty = true;
  tab.selection = TextSelection{0, 3, 0};
  app_->print_progress = std::pair<std::uint64_t, std::uint64_t>{0, 3};
  MenuBarState ready = menu_bar_state(*app_, actions);
  EXPECT_TRUE(ready.unsaved);
  EXPECT_TRUE(ready.printing);
  EXPECT_EQ(ready.layout, PageLayout::Continuous);
  EXPECT_FALSE(ready.text_selected);  // the page's characters have not arrived
  tab.page_chars[0] = {PageChar{std::nullopt, 'a'}};
  EXPECT_TRUE(menu_bar_state(*app_, actions).text_selected);
  tab.selection = TextSelection{2, 2, 0};
  EXPECT_FALSE(menu_bar_state(*app_, actions).text_selected);  // anchor and cursor meet: nothing selected
  app_->side_panel = kSidePanelClosed;
  EXPECT_FALSE(menu_bar_state(*app_, actions).side_panel);
}

TEST_F(BarsTest, MenuItemsActAndDisabledOnesDoNot) {
  DocumentTab& tab = open_ready(pdf("m.pdf"));
  frame();
  ASSERT_TRUE(click("menu/View"));
  ASSERT_TRUE(click("menu/Facing"));
  EXPECT_EQ(tab.layout, PageLayout::Facing);
  frame();
  EXPECT_FALSE(item_rect("menu/Facing"));  // the click closed the menu

  // Save is disabled on a clean tab: clicking it leaves no "No changes" note.
  app_->status_text.clear();
  ASSERT_TRUE(click("menu/File"));
  ASSERT_TRUE(click("menu/Save"));
  EXPECT_EQ(app_->status_text, "");

  frame();
  ASSERT_TRUE(click("menu/Help"));
  ASSERT_TRUE(click("menu/About Quillora"));
  EXPECT_TRUE(app_->about_open);
}

TEST_F(BarsTest, ToolbarButtonsActAndADisabledOneIgnoresClicks) {
  DocumentTab& tab = open_ready(pdf("t.pdf"));
  frame();
  ASSERT_TRUE(click(icon("##toolbar", IconId::RotateRight)));
  EXPECT_EQ(tab.rotation, 90);
  ASSERT_TRUE(click(icon("##status_bar", IconId::Facing)));
  EXPECT_EQ(tab.layout, PageLayout::Facing);

  // While printing, Print is disabled: a click would have said "Still printing".
  app_->print_progress = std::pair<std::uint64_t, std::uint64_t>{1, 3};
  app_->status_text.clear();
  ASSERT_TRUE(click(icon("##toolbar", IconId::Print)));
  EXPECT_EQ(app_->status_text, "");
}

TEST_F(BarsTest, WithoutAReadyDocumentTheToolbarHasNoZoomOrFindBox) {
  frame();
  EXPECT_TRUE(item_rect(icon("##toolbar", IconId::Open)));
  EXPECT_FALSE(item_rect("zoom box"));
  EXPECT_FALSE(item_rect("find"));
  EXPECT_FALSE(item_rect("page"));  // the status bar shows the version instead

  // A tab still loading. The worker may answer before the next frame reads
  // its replies, so the tab is put back into the loading state once its
  // answer is in: no later reply changes it.
  DocumentTab& tab = open_ready(pdf("l.pdf"));
  tab.load_state = LoadState::loading();
  frame();
  EXPECT_FALSE(item_rect("zoom box"));
  EXPECT_FALSE(item_rect("find"));
  tab.load_state = LoadState::ready();
  frame();
  EXPECT_TRUE(item_rect("zoom box"));
  EXPECT_TRUE(item_rect("find"));
  EXPECT_TRUE(item_rect("page"));
}

TEST_F(BarsTest, TheFindFieldGetsTheKeysTheShortcutsLeaveIt) {
  DocumentTab& tab = open_ready(pdf("k.pdf", 5));
  tab.back_stack = {2};
  frame();
  focus_find();
  // Tool letters and page keys type or move the text cursor, nothing else.
  type(typed("hvgn"));
  type(stroke(SDLK_LEFT));
  type(stroke(SDLK_RIGHT));
  type(stroke(SDLK_LEFT));
  type(stroke(SDLK_PAGEDOWN));
  type(typed("x"));
  EXPECT_EQ(tab.search_text, "hvgxn");
  EXPECT_EQ(app_->tool, Tool::Hand);
  EXPECT_EQ(tab.current_page, 0);

  // Alt+Left goes back and does not also move the field's cursor (it sits
  // after the x: a Left reaching the field would put the y before it).
  type(stroke(SDLK_LEFT, KMOD_LALT));
  type(typed("y"));
  EXPECT_EQ(tab.search_text, "hvgxyn");
  EXPECT_TRUE(tab.back_stack.empty());
  EXPECT_EQ(tab.forward_stack, std::vector<std::uint16_t>{0});

  // Escape while in full screen leaves it and keeps the text.
  app_->full_screen = true;
  type(stroke(SDLK_ESCAPE));
  EXPECT_FALSE(app_->full_screen);
  EXPECT_EQ(tab.search_text, "hvgxyn");
}

TEST_F(BarsTest, ASearchFromTheFindBoxShowsItsHitsAndF3StepsThroughThem) {
  DocumentTab& tab = open_ready(fox_pdf());
  frame();
  focus_find();
  type(typed("fox"));
  type(stroke(SDLK_RETURN));
  ASSERT_TRUE(frames_until([&] { return !tab.search_pending && tab.search_hits.size() == 2; }));
  EXPECT_EQ(tab.search_results_query, "fox");
  frame();
  EXPECT_TRUE(drew_colour(IM_COL32(212, 90, 0, 144)));  // the current hit on page 1
  EXPECT_EQ(tab.current_hit, 0u);

  type(stroke(SDLK_F3));
  EXPECT_EQ(tab.current_hit, 1u);
  EXPECT_EQ(tab.scroll_request.target, 2);
  // Enter with the same text steps too, Shift+Enter backwards, without searching again.
  frame();
  type(stroke(SDLK_RETURN));
  EXPECT_EQ(tab.current_hit, 0u);
  EXPECT_FALSE(tab.search_pending);
  type(stroke(SDLK_RETURN, KMOD_LSHIFT));
  EXPECT_EQ(tab.current_hit, 1u);
}

TEST_F(BarsTest, TheFindNoteCountsHitsOrSaysNotFound) {
  DocumentTab tab("/tmp/x.pdf", "x.pdf", 1);
  EXPECT_EQ(find_result_note(tab), "");
  tab.search_results_query = "fox";
  EXPECT_EQ(find_result_note(tab), "\"fox\" not found");
  tab.search_hits = {SearchHit{{}, 0}, SearchHit{{}, 2}};
  tab.current_hit = 1;
  EXPECT_EQ(find_result_note(tab), "2 of 2");
  set_language(Language::Indonesian);
  EXPECT_EQ(find_result_note(tab), "2 dari 2");
  tab.search_pending = true;
  EXPECT_EQ(find_result_note(tab), "");  // the spinner shows instead
}

TEST(PageField, ReadsAnUnsigned16BitNumber) {
  const std::vector<std::pair<std::string, std::optional<std::uint16_t>>> cases = {
      {"12", 12},          {" 7 ", 7},          {"+3", 3},           {"0", 0},
      {"65535", 65535},    {"65536", {}},       {"70000", {}},       {"abc", {}},
      {"", {}},            {"  ", {}},          {"-1", {}},          {"1 2", {}},
      {"+", {}},           {"12a", {}},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(parse_page_number(text), number) << '"' << text << '"';
}

TEST(PageField, EnterGoesToThePageByTheHistoryRule) {
  DocumentTab tab("/tmp/x.pdf", "x.pdf", 1);
  tab.page_sizes.assign(10, PageSize{612, 792});
  tab.current_page = 4;
  page_field_enter(tab, "abc");
  EXPECT_EQ(tab.scroll_request.pending, 0);
  page_field_enter(tab, "5");  // the current page: scrolls back, no history
  EXPECT_EQ(tab.scroll_request, (ScrollRequest{1, 4}));
  EXPECT_TRUE(tab.back_stack.empty());
  page_field_enter(tab, "12");  // beyond the end: the last page
  EXPECT_EQ(tab.scroll_request.target, 9);
  EXPECT_EQ(tab.back_stack, std::vector<std::uint16_t>{4});
  tab.back_stack.assign(100, 1);
  page_field_enter(tab, "0");  // 0 is the first page
  EXPECT_EQ(tab.scroll_request.target, 0);
  EXPECT_EQ(tab.back_stack.size(), 100u);
  EXPECT_EQ(tab.back_stack.back(), 4);
}

TEST_F(BarsTest, CtrlGFocusesThePageFieldAndEnterGoesThere) {
  DocumentTab& tab = open_ready(pdf("g.pdf", 4));
  frame();
  type(stroke(SDLK_g, KMOD_LCTRL));
  frame();
  type(typed("3"));
  type(stroke(SDLK_RETURN));
  EXPECT_EQ(tab.back_stack, std::vector<std::uint16_t>{0});
  EXPECT_EQ(tab.scroll_request.target, 2);
}

TEST(StatusBarTexts, PageSizeInInchesAndZoomInPercent) {
  DocumentTab tab("/tmp/x.pdf", "x.pdf", 1);
  tab.page_sizes = {PageSize{612, 792}};
  EXPECT_EQ(page_size_text(tab), "8.50 × 11.00 in");
  tab.current_page = 3;
  EXPECT_EQ(page_size_text(tab), "0.00 × 0.00 in");
  for (const auto& [zoom, text] : std::vector<std::pair<float, std::string>>{
           {1.25f, "125%"}, {0.333f, "33%"}, {8.0f, "800%"}, {1.0f, "100%"}})
    EXPECT_EQ(zoom_percent(zoom), text) << zoom;
}

TEST_F(BarsTest, ATabsCloseButtonAsksFirstWhenItsTabIsUnsaved) {
  open_ready(pdf("one.pdf"));
  open_ready(pdf("two.pdf"));
  app_->tabs[0].dirty = true;
  frame();
  EXPECT_EQ(tab_label(app_->tabs[0]), "• one.pdf");
  ASSERT_TRUE(click("close 0"));
  ASSERT_EQ(app_->tabs.size(), 2u);
  EXPECT_EQ(app_->pending_close, (PendingClose{PendingClose::Kind::CloseTab, app_->tabs[0].doc_id}));

  app_->pending_close.reset();
  ASSERT_TRUE(click("tab 0"));
  EXPECT_EQ(app_->active_tab, 0u);
  ASSERT_TRUE(click("close 1"));  // clean: closed at once
  ASSERT_EQ(app_->tabs.size(), 1u);
  EXPECT_EQ(app_->tabs[0].title, "one.pdf");
}

TEST_F(BarsTest, ManyTabsWrapOntoAFurtherLine) {
  for (int i = 0; i < 14; ++i) app_->open_document(pdf(fmt::format("a-rather-long-document-name-{}.pdf", i), 1));
  frame();
  frame();
  const std::optional<ItemRect> first = item_rect("tab 0");
  const std::optional<ItemRect> last = item_rect("tab 13");
  ASSERT_TRUE(first && last);
  EXPECT_GT(last->min.y, first->max.y);
  EXPECT_LE(last->max.x, ImGui::GetIO().DisplaySize.x);
}

TEST_F(BarsTest, FullScreenHidesEveryBar) {
  open_ready(pdf("f.pdf"));
  frame();
  EXPECT_TRUE(item_rect("menu/File"));
  app_->full_screen = true;
  frame();
  for (const char* name : {"menu/File", "find", "page", "tab 0", "zoom box"}) EXPECT_FALSE(item_rect(name)) << name;
  EXPECT_FALSE(item_rect(icon("##toolbar", IconId::Open)));
}

// A menu item acts after the windows of its frame were drawn: the frame asks
// for the next one, which shows what it opened, without waiting for input.
TEST_F(BarsTest, AFrameWhoseActionsRanAsksForTheNext) {
  open_ready(pdf("m.pdf"));
  EXPECT_FALSE(frame().again);
  ASSERT_TRUE(click("menu/Help"));
  const std::optional<ItemRect> about = item_rect("menu/About Quillora");
  ASSERT_TRUE(about);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = about->centre();
  io.MouseDown[0] = true;
  frame();
  io.MouseDown[0] = false;
  EXPECT_TRUE(frame().again);
  EXPECT_TRUE(app_->about_open);
  EXPECT_FALSE(frame().again);
}
