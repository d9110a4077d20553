// Text selection over a real page: the engine's character boxes, headless
// frames with pointer input, copying and marking.
#include "app/dispatch.h"
#include "app/selection.h"
#include "support/harness.h"
#include "support/headless_ui.h"
#include "support/pdf_writer.h"
#include "view_fixture.h"

namespace {

PageChar box(std::uint32_t code, float l, float b, float r, float t) { return PageChar{Rect{l, b, r, t}, code}; }

std::vector<PageChar> codes(std::u32string_view text) {
  std::vector<PageChar> chars;
  float x = 0;
  for (char32_t c : text) {
    chars.push_back(box(c, x, 0, x + 10, 10));
    x += 10;
  }
  return chars;
}

constexpr const char* kLine1 = "Hello world_1 again,";
constexpr const char* kLine2 = "Second line";

// The engine's characters of a 600 x 800 page with two lines of text.
std::vector<PageChar> real_chars() {
  testing_support::Worker worker;
  testpdf::Document document;
  testpdf::Page page;
  page.width = 600;
  page.height = 800;
  page.content = testpdf::text_at(50, 700, 20, kLine1) + testpdf::text_at(50, 650, 20, kLine2);
  document.pages.push_back(page);
  worker.open(1, testpdf::write(worker.dir.file("text.pdf"), document));
  worker.send(cmd::PageChars{0, 1});
  return worker.expect<reply::PageChars>().chars;
}

}  // namespace

TEST(Caret, VerticalDistanceCountsFourTimesAndTiesGoToTheEarlier) {
  // The point (0, 5): a box 10 points to its side at its height (d = 10)
  // beats one 3 points straight below it (d = 12), in either order.
  const PageChar side = box('a', 10, 0, 20, 10), below = box('b', -5, -8, 5, 2);
  EXPECT_EQ(nearest_char({below, side}, 0, 5), 1u);
  EXPECT_EQ(nearest_char({side, below}, 0, 5), 0u);
  const std::vector<PageChar> ties = {box('a', 10, 0, 20, 10), box('b', -20, 0, -10, 10)};
  EXPECT_EQ(nearest_char(ties, 0, 5), 0u);
  // Right of a box's middle is after it; boxless characters count in the index.
  std::vector<PageChar> line = {PageChar{std::nullopt, ' '}, box('x', 0, 0, 10, 10)};
  EXPECT_EQ(caret_index(line, 4, 5), 1u);
  EXPECT_EQ(caret_index(line, 6, 5), 2u);
  EXPECT_FALSE(caret_index({PageChar{std::nullopt, 'x'}}, 0, 0));
}

TEST(Words, LettersDigitsAndUnderscoresInAnyScript) {
  struct Case {
    std::u32string text;
    std::uint64_t at;
    std::pair<std::uint64_t, std::uint64_t> range;
  };
  const Case cases[] = {
      {U"x abc_def1, y", 4, {2, 10}},   // three letters, underscore, three letters and a digit
      {U"x abc_def1, y", 10, {10, 11}},  // the comma alone
      {U"да привет мир", 5, {3, 9}},     // Cyrillic
      {U"日本語、テスト", 1, {0, 3}},     // CJK ideographs stop at the ideographic comma
      {U"日本語、テスト", 5, {4, 7}},     // katakana
      {U"٣٤ ab", 0, {0, 2}},             // Arabic-Indic digits are numeric
  };
  for (const Case& c : cases) EXPECT_EQ(word_range(codes(c.text), c.at), c.range) << c.at;
}

TEST(SelectionRects, OneRectanglePerLineRunAndSuperscriptsStay) {
  const std::vector<PageChar> chars = {
      box('a', 0, 100, 10, 112), box('b', 10, 100, 20, 112),
      box('2', 20, 106, 25, 114),  // a superscript: overlaps its line by 6 of its 8 points
      PageChar{std::nullopt, '\r'}, PageChar{std::nullopt, '\n'},
      box('c', 0, 80, 10, 92),     // the next line starts left of the run
  };
  const std::vector<Rect> rects = selection_rects(chars, 0, 100);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], (Rect{0, 100, 25, 114}));
  EXPECT_EQ(rects[1], (Rect{0, 80, 10, 92}));
  EXPECT_TRUE(selection_rects(chars, 3, 5).empty());  // boxless characters only
  EXPECT_TRUE(selection_rects(chars, 7, 9).empty());  // beyond the list
}

TEST(SelectionText, ControlCodesAndLineEnds) {
  DocumentTab tab("/tmp/t.pdf", "t.pdf", 1);
  tab.page_chars[2] = codes(U"a\x02\tb\r\nc\x7f\x85\x01é");
  tab.selection = TextSelection{0, TextSelection::kToEndOfPage, 2};
  EXPECT_EQ(selection_text(tab), "a-\tb\r\nc\xC3\xA9");
  tab.selection = TextSelection{3, 3, 2};
  EXPECT_FALSE(selection_text(tab));  // empty
  tab.selection = TextSelection{0, 1, 5};
  EXPECT_FALSE(selection_text(tab));  // that page's characters have not arrived
}

// The real page at one screen point per PDF point (see InteractionTest).
class SelectionViewTest : public ViewFixture {
 protected:
  SelectionViewTest() {
    one_point_per_pdf_point(1);
    tab_.page_chars[0] = chars();
  }
  static const std::vector<PageChar>& chars() {
    static const std::vector<PageChar> kChars = real_chars();
    return kChars;
  }
  // The screen point inside character i's box, a quarter or three quarters across.
  ImVec2 in_char(std::size_t i, float across) const {
    const Rect& b = *chars()[i].box;
    return at(b.left + (b.right - b.left) * across, (b.bottom + b.top) / 2);
  }
  std::size_t index_of(const std::string& text, std::size_t from = 0) const {
    std::u32string all;
    for (const PageChar& c : chars()) all += char32_t(c.code);
    return all.find(std::u32string(text.begin(), text.end()), from);
  }
  void drag(ImVec2 from, ImVec2 to) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = from;
    frame(Tool::SelectText);
    io.MouseDown[0] = true;
    frame(Tool::SelectText);
    for (int step = 1; step <= 4; ++step) {
      io.MousePos = ImVec2(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
      frame(Tool::SelectText);
    }
    io.MouseDown[0] = false;
    frame(Tool::SelectText);
  }
  void click(ImVec2 where, int count = 1) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = where;
    // A second apart from the last press, so it starts a new click count.
    io.DeltaTime = 1.0f;
    frame(Tool::SelectText);
    io.DeltaTime = 1.0f / 60;
    for (int i = 0; i < count; ++i) {
      frame(Tool::SelectText);
      io.MouseDown[0] = true;
      frame(Tool::SelectText);
      io.MouseDown[0] = false;
      frame(Tool::SelectText);
    }
  }
};

TEST_F(SelectionViewTest, DragSelectsBetweenCaretsClickClearsDoubleClickTakesAWord) {
  const std::size_t first = index_of("Hello"), last = index_of(",");
  ASSERT_NE(last, std::string::npos);
  drag(in_char(first, 0.25f), in_char(last, 0.75f));
  ASSERT_TRUE(tab_.selection);
  EXPECT_EQ(selection_text(tab_), kLine1);
  // Starting on a character's right half starts after it.
  drag(in_char(first, 0.75f), in_char(first + 4, 0.75f));
  EXPECT_EQ(selection_text(tab_), "ello");

  click(in_char(first, 0.5f));
  EXPECT_FALSE(tab_.selection);

  click(in_char(index_of("world_1") + 2, 0.5f), 2);
  EXPECT_EQ(selection_text(tab_), "world_1");
  click(in_char(last, 0.5f), 2);
  EXPECT_EQ(selection_text(tab_), ",");
}

TEST_F(SelectionViewTest, TwoLinesPaintTwoRectanglesAndARotatedPageIgnoresTheTool) {
  drag(in_char(index_of("again"), 0.25f), in_char(index_of("line"), 0.75f));
  ASSERT_TRUE(tab_.selection);
  EXPECT_EQ(selection_text(tab_), "again,\r\nSecond l");
  const auto [start, end] = std::minmax(tab_.selection->anchor, tab_.selection->cursor);
  const std::vector<Rect> rects = selection_rects(chars(), start, end);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_GT(rects[0].bottom, rects[1].top);  // the first line above the second

  tab_.selection.reset();
  tab_.rotation = 90;
  drag(in_char(index_of("Hello"), 0.25f), in_char(index_of(","), 0.75f));
  EXPECT_FALSE(tab_.selection);
}

// Copying and marking through the application object, its commands read
// from the channel's far end.
class SelectionAppTest : public ::testing::Test {
 protected:
  SelectionAppTest() : link_(make_engine_link([] {})) {
    auto [ms, mr] = make_channel<UpdateMessage>();
    auto [rs, rr] = make_channel<UpdateCheckRequest>();
    app_ = std::make_unique<AppState>(std::move(link_.first), std::move(mr), std::move(rs));
    app_->tabs.emplace_back("/tmp/s.pdf", "s.pdf", 4);
    tab().load_state = LoadState::ready();
    tab().page_sizes = {PageSize{600, 800}};
    tab().page_chars[0] = real_chars();
    set_language(Language::English);
  }
  DocumentTab& tab() { return app_->tabs[0]; }
  std::vector<cmd::AddMark> marks_sent() {
    std::vector<cmd::AddMark> marks;
    while (std::optional<EngineCommand> c = link_.second.commands.try_recv().value)
      if (auto* mark = std::get_if<cmd::AddMark>(&*c)) marks.push_back(*mark);
    return marks;
  }

  std::pair<EngineClient, EngineWorkerStart> link_;
  std::unique_ptr<AppState> app_;
  HeadlessUi ui_;
};

TEST_F(SelectionAppTest, SelectAllThenCopyGivesThePageWithCrLfLineEnds) {
  dispatch_action(*app_, ui_, UiAction(UiAction::SelectAllOnPage));
  dispatch_action(*app_, ui_, UiAction(UiAction::Copy));
  EXPECT_EQ(ui_.clipboard_text, std::string(kLine1) + "\r\n" + kLine2);
  EXPECT_EQ(app_->status_text, "Selected text copied to the clipboard.");

  // Only spaces: reported empty, the clipboard keeps what it had.
  tab().page_chars[0] = {PageChar{std::nullopt, ' '}, PageChar{std::nullopt, ' '}};
  dispatch_action(*app_, ui_, UiAction(UiAction::Copy));
  EXPECT_EQ(ui_.clipboard_text, std::string(kLine1) + "\r\n" + kLine2);
  EXPECT_EQ(app_->status_text, "Selected text is empty — there is no text there (perhaps a scan).");
}

TEST_F(SelectionAppTest, MarkingSendsTheLinesWithTheRememberedColour) {
  // Without a selection: a hint, but a chosen highlight colour is remembered.
  add_mark_from_selection(*app_, MarkKind::Highlight, std::array<std::uint8_t, 3>{140, 220, 110});
  EXPECT_EQ(app_->status_text, "Select some text first (V, then drag over it).");
  EXPECT_EQ(app_->highlight_colour, (std::array<std::uint8_t, 3>{140, 220, 110}));
  EXPECT_TRUE(marks_sent().empty());

  tab().selection = TextSelection{0, TextSelection::kToEndOfPage, 0};
  add_mark_from_selection(*app_, MarkKind::Highlight, std::nullopt);
  std::vector<cmd::AddMark> sent = marks_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].color, (std::array<std::uint8_t, 3>{140, 220, 110}));
  EXPECT_EQ(sent[0].kind, MarkKind::Highlight);
  EXPECT_EQ(sent[0].doc, 4u);
  EXPECT_EQ(sent[0].rects.size(), 2u);  // one per line
  EXPECT_FALSE(tab().selection);        // marking ends the selection

  for (auto [kind, colour] : {std::pair{MarkKind::Underline, std::array<std::uint8_t, 3>{21, 101, 192}},
                              std::pair{MarkKind::Strikeout, std::array<std::uint8_t, 3>{211, 47, 47}}}) {
    tab().selection = TextSelection{0, 5, 0};
    add_mark_from_selection(*app_, kind, std::nullopt);
    sent = marks_sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].color, colour);
    EXPECT_EQ(sent[0].rects.size(), 1u);
  }
  // A note is never made from a selection.
  tab().selection = TextSelection{0, 5, 0};
  add_mark_from_selection(*app_, MarkKind::Note, std::nullopt);
  EXPECT_TRUE(marks_sent().empty());
  EXPECT_TRUE(tab().selection);
}
