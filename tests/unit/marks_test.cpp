/*
 * Sends commands to an engine worker and checks its replies on how highlights, underlines and
 * notes are added, edited, listed, deleted and saved. Most tests write a small PDF, open it as
 * document 1, send commands and read the replies in the order of sending. A MarksChanged reply
 * carries the outcome and the page's marks as they stand afterwards. A mark is named by its index
 * among the page's annotations, so links, widgets and popups take up indices though they are not
 * listed as marks. Saved files are also read with qpdf and mutool, so the engine is not the sole
 * judge of its output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <regex>

#include "pdf/mark_order.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "text.h"

using namespace testing_support;

namespace {

// y1 is the top edge. The quad's corners go upper left, upper right, lower left, lower right: 10
// 100 50 110 gives 10 110 50 110 10 100 50 100. The contents go unescaped into a PDF literal
// string, so a lone parenthesis or a backslash in them would change how the object parses.
std::string highlight_dict(float x0, float y0, float x1, float y1, const std::string& contents) {
  std::string q = std::to_string(x0) + " " + std::to_string(y1) + " " + std::to_string(x1) + " " + std::to_string(y1) +
                  " " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
                  std::to_string(y0);
  return "<< /Type /Annot /Subtype /Highlight /Rect [" + std::to_string(x0) + " " + std::to_string(y0) + " " +
         std::to_string(x1) + " " + std::to_string(y1) + "] /QuadPoints [" + q + "] /C [1 1 0] /Contents (" +
         contents + ") >>";
}
// These three are annotations but not marks: they shift the indices of what follows and must not
// appear in a list of marks.
const std::string kLink = "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /Border [0 0 0] >>";
const std::string kWidget = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (w) /Rect [10 40 60 60] /P @P >>";
const std::string kSquare = "<< /Type /Annot /Subtype /Square /Rect [10 70 60 90] >>";

// Rows count from the top while PDF heights count from the bottom, so callers pass 792 - y. At
// width 612, pixel (200, 182) starts at byte (182 * 612 + 200) * 4 = 446336. x and y must lie
// within the image.
std::array<std::uint8_t, 4> pixel(const reply::Rendered& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t(y) * image.width + x) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}
// The limits leave room for blending and rounding. Blue tells the two apart: a yellow pixel has it
// under 80, a white one over 250.
bool is_yellow(std::array<std::uint8_t, 4> p) { return p[0] > 200 && p[1] > 200 && p[2] < 80; }
bool is_white(std::array<std::uint8_t, 4> p) { return p[0] > 250 && p[1] > 250 && p[2] > 250; }

// Asking for 612 pixels on a page 612 points wide gives one pixel per point, which the callers'
// coordinates rely on.
reply::Rendered render(Worker& worker, std::uint64_t serial) {
  worker.send(cmd::RenderPage{RenderKind::Page, 0, 0, 612, 1, serial});
  return worker.expect<reply::Rendered>();
}

// Rect runs left, bottom, right, top, so mark_at(700, 100) covers 100 690 110 700. The order of
// two such marks depends on top and left.
DocumentMark mark_at(float top, float left, std::uint64_t index = 0) {
  return DocumentMark{0, MarkRecord{{Rect{left, top - 10, left + 10, top}}, {}, {}, index, MarkKind::Highlight}};
}

}  // namespace

TEST(Marks, HighlightAfterThreeAnnotationsShowsYellowAndGoesAway) {
  Worker worker;
  // The name is set after the worker is built and must still turn up as the author, so it has to
  // be read later than that.
  ScopedEnv user("USERNAME", "dewi");
  testpdf::Document doc;
  doc.pages.push_back({612, 792, "", 0, {kLink, kWidget, kSquare}});
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), doc));
  // Row 182 is y 610, halfway up the first rectangle added below. Finding it white first shows
  // that the yellow found later comes from the mark.
  EXPECT_TRUE(is_white(pixel(render(worker, 1), 200, 792 - 610)));

  // The second rectangle stops at x 250 and the first at 300, so the point (280, 580) is inside
  // the box around both but in neither of them.
  const std::vector<Rect> rects{{100, 600, 300, 620}, {100, 570, 250, 590}};
  worker.send(cmd::AddMark{{255, 255, 0}, MarkKind::Highlight, 0, 1, rects});
  reply::MarksChanged added = worker.expect<reply::MarksChanged>();
  ASSERT_TRUE(added.outcome.has_value()) << added.outcome.error();
  EXPECT_EQ(added.outcome->change, MarkChange::Added);
  // The link, widget and square hold 0 to 2, and a new annotation goes to the end.
  EXPECT_EQ(added.outcome->annot_index, 3u);
  ASSERT_EQ(added.marks.size(), 1u);  // the link, widget and square are no marks
  EXPECT_EQ(added.marks[0].annot_index, 3u);
  EXPECT_EQ(added.marks[0].kind, MarkKind::Highlight);
  EXPECT_EQ(added.marks[0].rects, rects);
  EXPECT_EQ(added.marks[0].author, "dewi");
  EXPECT_EQ(added.marks[0].contents, std::nullopt);

  reply::Rendered marked = render(worker, 2);
  EXPECT_TRUE(is_yellow(pixel(marked, 200, 792 - 610)));
  EXPECT_TRUE(is_yellow(pixel(marked, 120, 792 - 580)));
  EXPECT_TRUE(is_white(pixel(marked, 280, 792 - 580))) << "the quads are drawn, not their bounding box";

  worker.send(cmd::DeleteMark{0, 1, 3});
  reply::MarksChanged removed = worker.expect<reply::MarksChanged>();
  ASSERT_TRUE(removed.outcome.has_value()) << removed.outcome.error();
  EXPECT_EQ(removed.outcome->change, MarkChange::Removed);
  EXPECT_TRUE(removed.marks.empty());
  // The page is rendered anew, since an empty list alone would not show that the drawing is gone
  // too.
  EXPECT_TRUE(is_white(pixel(render(worker, 3), 200, 792 - 610)));
}

TEST(Marks, RefusalsAnswerWithTheirTextAndChangeNothing) {
  Worker worker;
  testpdf::Document doc;
  // The link is 0, the widget 1 and the highlight 2; the cases below address them by these
  // indices.
  doc.pages.push_back({612, 792, "", 0, {kLink, kWidget, highlight_dict(100, 100, 200, 120, "h")}});
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), doc));
  struct Case {
    // Each case is sent once per language, so it holds a function that makes a new command each
    // time.
    std::function<EngineCommand()> command;  // commands are move-only
    std::string english;
    std::string indonesian;
  };
  // The first case also names page 9, which does not exist, yet expects "nothing selected": the
  // empty selection has to be noticed before the page is looked up.
  const Case cases[] = {
      {[] { return cmd::AddMark{{0, 0, 0}, MarkKind::Highlight, 9, 1, {}}; }, "nothing selected",
       "tidak ada yang dipilih"},
      {[] { return cmd::AddMark{{0, 0, 0}, MarkKind::Note, 0, 1, {{1, 1, 2, 2}}}; },
       "a note is added with the Note tool", "catatan ditambahkan dengan alat Catatan"},
      {[] { return cmd::DeleteMark{0, 1, 0}; }, "that is not a highlight", "itu bukan stabilo"},
      {[] { return cmd::DeleteMark{0, 1, 1}; }, "that is not a highlight", "itu bukan stabilo"},
      {[] { return cmd::EditNote{0, 1, 2, "x"}; }, "that is not a note", "itu bukan catatan"},
  };
  // The text is put into words on the engine's side, so the language must be set before the send
  // and stay until the reply has come.
  for (Language language : {Language::English, Language::Indonesian}) {
    set_language(language);
    for (const Case& c : cases) {
      worker.send(c.command());
      reply::MarksChanged got = worker.expect<reply::MarksChanged>();
      ASSERT_FALSE(got.outcome.has_value());
      EXPECT_EQ(got.outcome.error(), language == Language::English ? c.english : c.indonesian);
      // The page 9 case has no list to compare. The others must still show the highlight at 2,
      // which proves that the refusal changed nothing.
      if (got.page == 0) {
        ASSERT_EQ(got.marks.size(), 1u) << "the page's list comes with every answer";
        EXPECT_EQ(got.marks[0].annot_index, 2u);
      }
    }
  }
  // The setting outlives the test, so it is put back for those that follow.
  set_language(Language::English);
  // Engine failures: an index past the last annotation, a page past the last.
  worker.send(cmd::DeleteMark{0, 1, 3});
  worker.send(cmd::EditNote{0, 1, 99, "x"});
  worker.send(cmd::AddNote{5, 10, 10, 1, "x"});
  // Three commands went out, so three replies are taken here; one left over would upset the check
  // for silence below.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(worker.expect<reply::MarksChanged>().outcome.has_value());
  worker.send(cmd::ListPageMarks{0, 2});  // a document the worker does not hold
  EXPECT_TRUE(worker.answers_nothing_before_a_follow_up());
}

TEST(Marks, NotesClampToThePageAndTheirTextEdits) {
  Worker worker;
  // USERNAME is taken away, whatever the machine has, so that USER gets its turn.
  ScopedEnv user("USERNAME", std::nullopt);
  ScopedEnv fallback("USER", "budi");
  testpdf::Document doc = testpdf::numbered_pages(1);
  doc.pages.push_back({612, 12, ""});
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), doc));
  struct Case {
    std::uint16_t page;
    float x, y;
    Rect want;
  };
  // The clicked point becomes the upper left corner of a box 20 points square, moved to fit the
  // page. On page 0, x 700 becomes 612 - 20 = 592, and y 10 is raised to 20 so that the bottom is
  // 0. Page 1 is 12 points high, too low for the box, so the top stays at 12 and the bottom falls
  // to -8.
  const Case cases[] = {
      {0, -50, 5000, {0, 772, 20, 792}},
      {0, 700, 10, {592, 0, 612, 20}},
      {1, 30, 5, {30, -8, 50, 12}},  // a page under 20 points: top at the page's height
  };
  std::uint64_t expected_index = 0;
  for (const Case& c : cases) {
    worker.send(cmd::AddNote{c.page, c.x, c.y, 1, "  remember this  "});
    reply::MarksChanged got = worker.expect<reply::MarksChanged>();
    ASSERT_TRUE(got.outcome.has_value()) << got.outcome.error();
    // Indices start anew on each page: the two notes on page 0 get 0 and 1, the one on page 1 gets
    // 0.
    const std::uint64_t index = c.page == 0 ? expected_index++ : 0;
    EXPECT_EQ(got.outcome->annot_index, index);
    ASSERT_FALSE(got.marks.empty());
    const MarkRecord& note = got.marks.back();
    EXPECT_EQ(note.kind, MarkKind::Note);
    EXPECT_EQ(note.rects, std::vector<Rect>{c.want});
    EXPECT_EQ(note.contents, "remember this");
    EXPECT_EQ(note.author, "budi") << "USER stands in for USERNAME";
  }

  // Blank text empties the note but does not delete it: the change is Edited, and the note keeps
  // its place in the list.
  worker.send(cmd::EditNote{0, 1, 0, "   "});
  reply::MarksChanged blank = worker.expect<reply::MarksChanged>();
  ASSERT_TRUE(blank.outcome.has_value()) << blank.outcome.error();
  EXPECT_EQ(blank.outcome->change, MarkChange::Edited);
  EXPECT_EQ(blank.marks[0].contents, std::nullopt);
  worker.send(cmd::EditNote{0, 1, 1, ""});
  EXPECT_EQ(worker.expect<reply::MarksChanged>().marks[1].contents, std::nullopt);
  // A note emptied before can be given text again.
  worker.send(cmd::EditNote{0, 1, 1, "changed"});
  EXPECT_EQ(worker.expect<reply::MarksChanged>().marks[1].contents, "changed");

  // DeleteMark takes notes too.
  worker.send(cmd::DeleteMark{0, 1, 0});
  reply::MarksChanged removed = worker.expect<reply::MarksChanged>();
  EXPECT_TRUE(removed.outcome.has_value());
  // The note that was at 1 is now the sole one left, known by its text.
  ASSERT_EQ(removed.marks.size(), 1u);
  EXPECT_EQ(removed.marks[0].contents, "changed");
}

TEST(Marks, NoUserNameMeansNoAuthor) {
  Worker worker;
  // An empty USERNAME counts as no name, just like a USER that is not set, and the author is then
  // absent, not an empty string.
  ScopedEnv user("USERNAME", "");
  ScopedEnv fallback("USER", std::nullopt);
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), testpdf::numbered_pages(1)));
  worker.send(cmd::AddMark{{0, 255, 0}, MarkKind::Underline, 0, 1, {{10, 10, 50, 20}}});
  reply::MarksChanged got = worker.expect<reply::MarksChanged>();
  ASSERT_EQ(got.marks.size(), 1u);
  EXPECT_EQ(got.marks[0].author, std::nullopt);
  EXPECT_EQ(got.marks[0].kind, MarkKind::Underline);
}

TEST(Marks, DeletingShiftsLaterIndicesDown) {
  Worker worker;
  testpdf::Document doc;
  // The link takes 0, so the highlights are 1, 2 and 3.
  doc.pages.push_back({612, 792, "", 0,
                       {kLink, highlight_dict(10, 100, 50, 110, "one"), highlight_dict(10, 200, 50, 210, "two"),
                        highlight_dict(10, 300, 50, 310, " \t ")}});
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), doc));
  worker.send(cmd::ListPageMarks{0, 1});
  reply::PageMarks before = worker.expect<reply::PageMarks>();
  ASSERT_EQ(before.marks.size(), 3u);
  EXPECT_EQ(before.marks[2].contents, std::nullopt) << "white space only is no contents";

  worker.send(cmd::DeleteMark{0, 1, 2});
  reply::MarksChanged got = worker.expect<reply::MarksChanged>();
  ASSERT_TRUE(got.outcome.has_value()) << got.outcome.error();
  // The outcome gives the index the mark had before it was deleted. Afterwards 2 names the next
  // highlight, so an index kept from an earlier list must not be used again.
  EXPECT_EQ(got.outcome->annot_index, 2u);
  ASSERT_EQ(got.marks.size(), 2u);
  EXPECT_EQ(got.marks[0].annot_index, 1u);
  EXPECT_EQ(got.marks[0].contents, "one");
  EXPECT_EQ(got.marks[1].annot_index, 2u);
  // This mark has no contents to know it by, so its rectangle shows that it is the former number
  // 3.
  EXPECT_EQ(got.marks[1].rects, (std::vector<Rect>{{10, 300, 50, 310}}));
}

TEST(Marks, WholeDocumentListIsInReadingOrderPerPage) {
  Worker worker;
  testpdf::Document doc = testpdf::numbered_pages(3);
  doc.pages[0].annots = {highlight_dict(10, 10, 20, 20, "p0")};
  // Both marks have the same rectangle, so their order in the file has to decide.
  doc.pages[1].annots = {highlight_dict(10, 400, 20, 410, "first"), highlight_dict(10, 400, 20, 410, "second")};
  // "a" and "b" share the top 700, so the smaller left puts "b" first; "c", with top 490 + 10 =
  // 500, comes last though it is furthest left.
  doc.pages[2].annots = {highlight_dict(300, 690, 310, 700, "a"), highlight_dict(100, 690, 110, 700, "b"),
                         highlight_dict(50, 490, 60, 500, "c")};
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), doc));
  worker.send(cmd::ListAllMarks{1});
  reply::AllMarks all = worker.expect<reply::AllMarks>();
  std::vector<std::pair<int, std::string>> got;
  for (const DocumentMark& m : all.marks) got.emplace_back(m.page, m.mark.contents.value_or(""));
  const std::vector<std::pair<int, std::string>> want{{0, "p0"}, {1, "first"}, {1, "second"},
                                                      {2, "b"},  {2, "a"},     {2, "c"}};
  EXPECT_EQ(got, want);
}

// With a plain < a NaN would compare false both ways and +0 would equal -0. The total order gives
// each of them a fixed place, so odd coordinates from a file cannot make the comparison contradict
// itself.
TEST(Marks, ReadingOrderUsesTheTotalOrderOfFloats) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    DocumentMark a, b;
    bool a_first;
  };
  DocumentMark empty{0, MarkRecord{}};
  const Case cases[] = {
      {mark_at(700, 300), mark_at(700, 100), false},
      {mark_at(700, 100), mark_at(500, 50), true},
      {mark_at(+0.0f, 5), mark_at(-0.0f, 5), true},  // +0 is the higher top
      {mark_at(5, -0.0f), mark_at(5, +0.0f), true},  // -0 is the smaller left
      {mark_at(nan, 5), mark_at(inf, 5), true},      // NaN lies beyond +inf
      {mark_at(-inf, 5), mark_at(-nan, 5), true},    // and -NaN below -inf
      {empty, mark_at(0, 0), false},                 // no rectangle: top 0, left 0
      {mark_at(0, 0), empty, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.mark.rects.size() << " " << (c.a.mark.rects.empty() ? 0 : c.a.mark.rects[0].top));
    EXPECT_EQ(compare_mark_reading_order(c.a, c.b), c.a_first);
    // A strict order cannot hold both ways. Where a_first is false the two may be equal, as the
    // empty mark and mark_at(0, 0) are, so the reverse is not tested there.
    if (c.a_first) {
      EXPECT_FALSE(compare_mark_reading_order(c.b, c.a));
    }
  }
}

TEST(Marks, SurviveSaveInPlaceAndAsCopyAndOtherReadersSeeThem) {
  ScopedEnv user("USERNAME", "dewi");
  TempDir dir;
  const std::string path = testpdf::write(dir.file("a.pdf"), testpdf::numbered_pages(2));
  const std::string copy = dir.file("copy.pdf");
  {
    // The worker ends with this block, so what is read below comes from the files and not from its
    // memory.
    Worker worker;
    worker.open(1, path);
    worker.send(cmd::AddMark{{255, 255, 0}, MarkKind::Highlight, 0, 1, {{100, 600, 300, 620}}});
    worker.send(cmd::AddNote{1, 100, 700, 1, "see page one"});
    // Four commands are queued before a reply is read. The copy is saved first, then the file in
    // place, and both must hold the two marks.
    worker.send(cmd::Save{false, 1, copy});
    worker.send(cmd::Save{true, 1, path});
    EXPECT_TRUE(worker.expect<reply::MarksChanged>().outcome.has_value());
    EXPECT_TRUE(worker.expect<reply::MarksChanged>().outcome.has_value());
    EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
    EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
  }
  for (const std::string& file : {path, copy}) {
    SCOPED_TRACE(file);
    // qpdf gives 0 for a file without errors or warnings, so a file it merely had to repair fails
    // here.
    EXPECT_EQ(std::system(("qpdf --check '" + file + "' >/dev/null 2>&1").c_str()), 0);
    // With -g mutool prints each object on one line in tight form, hence patterns without spaces
    // such as /T(dewi).
    const std::string objects = command_output("mutool show -g '" + file + "' grep 2>/dev/null");
    EXPECT_NE(objects.find("/Subtype/Highlight"), std::string::npos);
    EXPECT_NE(objects.find("/Subtype/Text"), std::string::npos);
    EXPECT_NE(objects.find("(see page one)"), std::string::npos);
    EXPECT_NE(objects.find("/T(dewi)"), std::string::npos);
    // The time of the run is unknown, so the form alone is checked: fourteen digits from year to
    // second, then the UTC mark.
    const std::regex date(R"(/CreationDate\(D:\d{14}Z00'00'\))");
    EXPECT_TRUE(std::regex_search(objects, date)) << objects;
    EXPECT_TRUE(std::regex_search(objects, std::regex(R"(/M\(D:\d{14}Z00'00'\))")));

    // A new worker has to find the marks from the file alone, page 0 before page 1.
    Worker fresh;
    fresh.open(1, file);
    fresh.send(cmd::ListAllMarks{1});
    reply::AllMarks all = fresh.expect<reply::AllMarks>();
    ASSERT_EQ(all.marks.size(), 2u);
    EXPECT_EQ(all.marks[0].page, 0u);
    EXPECT_EQ(all.marks[0].mark.kind, MarkKind::Highlight);
    EXPECT_EQ(all.marks[0].mark.rects, (std::vector<Rect>{{100, 600, 300, 620}}));
    EXPECT_EQ(all.marks[1].page, 1u);
    EXPECT_EQ(all.marks[1].mark.contents, "see page one");
  }
}

TEST(Marks, DeletingANoteTakesItsPopupsAndItsTextOutOfTheFile) {
  Worker worker;
  testpdf::Document doc;
  // A popup found through the note's /Popup, and one that only names its
  // note as /Parent and comes before it.
  doc.pages.push_back(
      {612, 792, "", 0,
       {highlight_dict(10, 100, 50, 110, "keep"),
        "<< /Type /Annot /Subtype /Text /Rect [100 700 120 720] /Contents (secret plans) /Popup @A2 >>",
        "<< /Type /Annot /Subtype /Popup /Rect [130 600 300 700] /Parent @A1 >>",
        "<< /Type /Annot /Subtype /Popup /Rect [130 400 300 500] /Parent @A4 >>",
        "<< /Type /Annot /Subtype /Text /Rect [100 500 120 520] /Contents (hidden thoughts) >>",
        highlight_dict(10, 300, 50, 310, "after")}});
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), doc));
  struct Case {
    std::uint64_t index;
    std::vector<std::uint64_t> popups;
    std::vector<std::uint64_t> left;  // the marks' indices afterwards
  };
  // Deleting 1 takes its popup 2 along; the old 3, 4 and 5 become 1, 2 and 3, and since 1 is now a
  // popup the list shows 0, 2, 3. The second note is therefore deleted as 2, and its popup is 1.
  // That leaves the two highlights at 0 and 1. Popup indices are those from before the deletion.
  const Case cases[] = {{1, {2}, {0, 2, 3}}, {2, {1}, {0, 1}}};
  for (const Case& c : cases) {
    worker.send(cmd::DeleteMark{0, 1, c.index});
    reply::MarksChanged got = worker.expect<reply::MarksChanged>();
    ASSERT_TRUE(got.outcome.has_value()) << got.outcome.error();
    EXPECT_EQ(got.outcome->annot_index, c.index);
    EXPECT_EQ(got.outcome->also_removed, c.popups);
    std::vector<std::uint64_t> left;
    for (const MarkRecord& m : got.marks) left.push_back(m.annot_index);
    EXPECT_EQ(left, c.left);
  }
  const std::string saved = worker.dir.file("saved.pdf");
  worker.send(cmd::Save{false, 1, saved});
  ASSERT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
  // A note taken off the page could still linger in the file as an object, so the dump of the
  // objects is searched, not the list of marks.
  const std::string json = command_output("qpdf --json=2 '" + saved + "'");
  // Finding the highlights proves that the dump has content; on an empty one the three searches
  // below would pass for nothing.
  ASSERT_NE(json.find("/Highlight"), std::string::npos) << json;
  EXPECT_EQ(json.find("/Popup"), std::string::npos) << json;
  EXPECT_EQ(json.find("secret plans"), std::string::npos) << json;
  EXPECT_EQ(json.find("hidden thoughts"), std::string::npos) << json;
}
