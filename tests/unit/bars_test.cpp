// The menu bar, toolbar, find box, status bar and tab bar in whole frames:
// a real toolkit context, a real worker and real PDFs, driven by key events
// and by clicks inside the rectangles the toolkit gave the widgets.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <map>

#include "app/bar_states.h"
#include "app/navigation.h"
#include "app_fixture.h"
#include "support/drawn_colours.h"
#include "ui/find_box.h"
#include "ui/icons.h"
#include "ui/status_bar.h"
#include "ui/tab_bar.h"
#include "ui/theme.h"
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

// Typing in one tab's field, then Ctrl+Tab: the other tab's fields neither
// show that text nor take the typing that follows.
TEST_F(BarsTest, EachTabKeepsItsOwnFindTextAndPageField) {
  open_ready(pdf("one.pdf", 5));
  open_ready(pdf("two.pdf", 5));
  std::vector<DocumentTab>& tabs = app_->tabs;
  ASSERT_EQ(app_->active_tab, 1u);
  frame();
  focus_find();
  type(typed("abc"));
  type(stroke(SDLK_TAB, KMOD_LCTRL));
  ASSERT_EQ(app_->active_tab, 0u);
  type(typed("x"));
  EXPECT_EQ(tabs[1].search_text, "abc");
  EXPECT_EQ(tabs[0].search_text, "");
  focus_find();
  type(typed("de"));
  EXPECT_EQ(tabs[0].search_text, "de");
  EXPECT_EQ(tabs[1].search_text, "abc");

  // The page field: typed in the first tab, left unfinished by Ctrl+Tab.
  type(stroke(SDLK_g, KMOD_LCTRL));
  frame();
  type(typed("4"));
  EXPECT_EQ(tabs[0].page_field, "4");
  type(stroke(SDLK_TAB, KMOD_LCTRL));
  type(typed("2"));
  EXPECT_EQ(tabs[1].page_field, "1");
  type(stroke(SDLK_TAB, KMOD_LCTRL));
  EXPECT_EQ(tabs[0].page_field, "1");  // the typing was dropped
  EXPECT_EQ(tabs[0].scroll_request.pending, 0);
  EXPECT_EQ(tabs[1].scroll_request.pending, 0);
}

// The shortcut that gives a field the focus selects its text, also when the
// field had the focus before, so that typing replaces the old text.
TEST_F(BarsTest, CtrlGAndCtrlFSelectTheFieldsText) {
  DocumentTab& tab = open_ready(pdf("s.pdf", 40));
  frame();
  for (const auto& [typed_text, page] : std::vector<std::pair<std::string, std::uint16_t>>{{"3", 2}, {"5", 4}}) {
    type(stroke(SDLK_g, KMOD_LCTRL));
    frame();
    type(typed(typed_text));
    type(stroke(SDLK_RETURN));
    EXPECT_EQ(tab.scroll_request.target, page) << typed_text;
    ASSERT_TRUE(frames_until([&] { return tab.current_page == page; })) << typed_text;
  }

  focus_find();
  type(typed("potato"));
  type(stroke(SDLK_RETURN));  // the field keeps the focus after Enter
  focus_find();
  type(typed("x"));
  EXPECT_EQ(tab.search_text, "x");
  // Focus elsewhere, then back.
  type(stroke(SDLK_g, KMOD_LCTRL));
  type(stroke(SDLK_ESCAPE));
  focus_find();
  type(typed("y"));
  EXPECT_EQ(tab.search_text, "y");
}

// Enter or Tab ends the page field's edit; the page keys then move the view.
// Tab drops the typed text and the field shows the current page again.
TEST_F(BarsTest, LeavingThePageFieldGivesThePageKeysBack) {
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // as in the window
  for (const SDL_Keycode leave : {SDLK_RETURN, SDLK_TAB}) {
    DocumentTab& tab = open_ready(pdf(fmt::format("p{}.pdf", static_cast<int>(leave)), 6));
    frame();
    type(stroke(SDLK_g, KMOD_LCTRL));
    frame();
    type(typed("3"));
    type(stroke(leave));
    if (leave == SDLK_TAB) {
      EXPECT_EQ(tab.page_field, "1");
      EXPECT_EQ(tab.scroll_request.pending, 0);
    } else {
      EXPECT_EQ(tab.scroll_request.target, 2);
    }
    type(stroke(SDLK_END));
    EXPECT_EQ(tab.scroll_request.target, 5) << leave;
    type(stroke(SDLK_HOME));
    EXPECT_EQ(tab.scroll_request.target, 0) << leave;
    type(typed("4"));
    EXPECT_NE(tab.page_field, "4") << leave;
  }
}

// In a narrow window the right-hand controls stay inside it; the long
// status text on the left is what gives way, cut off before them.
TEST_F(BarsTest, ANarrowWindowKeepsTheRightHandControlsInside) {
  set_language(Language::Indonesian);
  const std::string long_text = "Dibuka di halaman 3, tempat terakhir dibaca — Home menuju halaman pertama.";
  for (const bool ready : {true, false}) {
    ImGui::GetIO().DisplaySize = ImVec2(1180, 760);
    DocumentTab& tab = open_ready(pdf(ready ? "narrow.pdf" : "loading.pdf", 12));
    tab.search_text = "fox";
    tab.search_results_query = "fox";
    tab.search_hits = {SearchHit{{}, 0}, SearchHit{{}, 4}};
    if (!ready) tab.load_state = LoadState::loading();
    app_->status_text = long_text;
    tab.fit = FitMode::Zoom;  // the zoom's text keeps its width
    // The same bars, with room to spare and with too little: the status
    // bar's right-hand part and the properties button keep their distance
    // from the right edge, and the find box stays before the button.
    const std::vector<std::string> at_the_edge =
        ready ? std::vector<std::string>{icon("##status_bar", IconId::SinglePage),
                                         icon("##status_bar", IconId::ContinuousFacing), "zoom",
                                         icon("##toolbar", IconId::DocumentProperties)}
              : std::vector<std::string>{"version", icon("##toolbar", IconId::DocumentProperties)};
    const std::vector<std::string> find_box =
        ready ? std::vector<std::string>{"find", icon("##toolbar", IconId::Next), "match case", "find note"}
              : std::vector<std::string>{};
    frame();
    std::map<std::string, float> wide;
    for (const std::string& name : at_the_edge) {
      ASSERT_TRUE(item_rect(name)) << name;
      wide[name] = 1180 - item_rect(name)->max.x;
    }
    const float width = ready ? 820 : 300;
    ImGui::GetIO().DisplaySize = ImVec2(width, 760);
    frame();
    frame();
    for (const std::string& name : at_the_edge) {
      ASSERT_TRUE(item_rect(name)) << name;
      EXPECT_NEAR(width - item_rect(name)->max.x, wide[name], 0.5f) << name << (ready ? "" : " (loading)");
    }
    const float button = item_rect(icon("##toolbar", IconId::DocumentProperties))->min.x;
    for (const std::string& name : find_box) {
      ASSERT_TRUE(item_rect(name)) << name;
      EXPECT_LE(item_rect(name)->max.x, button) << name;
    }
    // The status text runs on under them, cut off where they begin.
    const std::optional<ItemRect> text = item_rect("status text");
    const std::string first_right = ready ? icon("##status_bar", IconId::SinglePage) : "version";
    ASSERT_TRUE(text);
    EXPECT_GT(text->max.x, item_rect(first_right)->min.x);
    // No glyph of it is drawn past the first of them: right of there the
    // grey of the texts is the zoom's or the version's alone, as without it.
    const float limit = item_rect(first_right)->min.x + 12;  // a glyph cut in two
    auto grey_past_limit = [&] {
      std::size_t count = 0;
      for (const ImDrawVert& vertex : ImGui::FindWindowByName("##status_bar")->DrawList->VtxBuffer)
        count += vertex.col == kSecondaryText && vertex.pos.x > limit;
      return count;
    };
    const std::size_t with_text = grey_past_limit();
    app_->status_text.clear();
    frame();
    EXPECT_EQ(with_text, grey_past_limit()) << (ready ? "" : " (loading)");
  }
}

// The print progress lies along the window's bottom edge, under the status
// bar, in its own light blue without a stroke.
TEST_F(BarsTest, ThePrintProgressRowIsUnderTheStatusBar) {
  open_ready(pdf("print.pdf"));
  frame();
  app_->print_progress = std::pair<std::uint64_t, std::uint64_t>{1, 3};
  frame();
  frame();
  const std::optional<ItemRect> cancel = item_rect("print/Cancel");
  const std::optional<ItemRect> first_page = item_rect(icon("##status_bar", IconId::FirstPage));
  ASSERT_TRUE(cancel && first_page);
  EXPECT_GT(cancel->min.y, first_page->max.y);
  const ImGuiWindow* row = ImGui::FindWindowByName("##print_progress");
  ASSERT_TRUE(row);
  EXPECT_FLOAT_EQ(row->Pos.y + row->Size.y, ImGui::GetIO().DisplaySize.y);
  EXPECT_EQ(row->WindowPadding.x, 8.0f);
  EXPECT_EQ(row->WindowPadding.y, 3.0f);
  EXPECT_EQ(row->WindowBorderSize, 0.0f);
  ASSERT_FALSE(row->DrawList->VtxBuffer.empty());
  EXPECT_EQ(row->DrawList->VtxBuffer[0].col, IM_COL32(228, 239, 250, 255));  // its fill comes first
}

TEST_F(BarsTest, ATabsCloseMarkStandsTwoPointsAfterItsTitle) {
  open_ready(pdf("gap.pdf"));
  frame();
  const std::optional<ItemRect> title = item_rect("tab 0");
  const std::optional<ItemRect> close = item_rect("close 0");
  ASSERT_TRUE(title && close);
  EXPECT_FLOAT_EQ(close->min.x - title->max.x, 2.0f);
}
