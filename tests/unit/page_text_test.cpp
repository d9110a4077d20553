/*
 * Checks text search, page text and character boxes by sending commands to an engine worker and
 * reading its replies. Each test describes a small PDF with text at known points, writes it to the
 * worker's directory and opens it as document 1, so expected pages, order and boxes follow from
 * the drawing calls. The document has to be open before a command names it, and each command's
 * reply is taken before the next is sent. Blank pages, page numbers past the end and a damaged
 * page object cover the cases without text.
 */
#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/pdf_writer.h"

using namespace testing_support;

namespace {

// The same word is "World" on page 0 and "world" on page 2, which lets one query tell matching
// with case from matching without. The blank page between them must not stop a search.
testpdf::Document hello_pages() {
  testpdf::Document doc;
  doc.pages.push_back({612, 792, testpdf::text_at(72, 700, 24, "Hello World") + testpdf::text_at(72, 600, 24, "Second")});
  doc.pages.push_back({612, 792, ""});  // no text at all
  doc.pages.push_back({612, 792, testpdf::text_at(72, 700, 24, "world again")});
  return doc;
}

reply::SearchResults search(Worker& worker, std::string query, bool match_case = false) {
  worker.send(cmd::Search{match_case, 1, std::move(query)});
  return worker.expect<reply::SearchResults>();
}

// Gives one entry per hit, so a page with two hits appears twice and the comparisons check the
// number of hits as well as the pages.
std::vector<std::uint16_t> hit_pages(const reply::SearchResults& results) {
  std::vector<std::uint16_t> pages;
  for (const SearchHit& hit : results.hits) pages.push_back(hit.page);
  return pages;
}

}  // namespace

TEST(Search, TrimsTheQueryEchoesItAndHonoursCase) {
  Worker worker;
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), hello_pages()));
  struct Case {
    std::string query;
    bool match_case;
    std::vector<std::uint16_t> pages;
  };
  // A query of spaces alone trims to nothing and finds nothing. The no-break space and the tab are
  // trimmed like plain spaces, and case then leaves only page 2.
  const Case cases[] = {
      {"   ", false, {}},
      {"", false, {}},
      {"  World  ", false, {0, 2}},
      {"\u00a0world\t", true, {2}},
      {"WORLD", true, {}},
      {"absent", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("query '" + c.query + "'");
    reply::SearchResults got = search(worker, c.query, c.match_case);
    // The echo is the query as sent: "  World  " comes back with its spaces although the search
    // ran on "World".
    EXPECT_EQ(got.query, c.query);
    EXPECT_EQ(got.doc, 1u);
    EXPECT_EQ(hit_pages(got), c.pages);
  }

  // The boxes cover the word where it was drawn (baseline 700, 24 points).
  reply::SearchResults world = search(worker, "World", true);
  ASSERT_EQ(world.hits.size(), 1u);
  ASSERT_FALSE(world.hits[0].rects.empty());
  const Rect box = world.hits[0].rects[0];
  EXPECT_LT(box.left, box.right);
  // PDF heights grow upwards, so the top is the larger number.
  EXPECT_LT(box.bottom, box.top);
  // "Hello " fills the start of the line, so a box beginning near 72 would cover the wrong word.
  EXPECT_GT(box.left, 72 + 40);
  EXPECT_NEAR(box.bottom, 700, 8);
  EXPECT_GT(box.top, 712);
}

// 3,000 matches: 20 on each of 50 lines on each of three pages. The answer is
// the first 2,000 in the engine's order: all of page 0, then all of page 1,
// each page line by line from the top, each line from the left.
TEST(Search, StopsAtTwoThousandHits) {
  Worker worker;
  testpdf::Document doc;
  std::string line;
  for (int i = 0; i < 20; ++i) line += "ab ";
  for (int p = 0; p < 3; ++p) {
    std::string content;
    // The last baseline is 780 - 15 * 49 = 45, still on the page, so all 1,000 matches of a page
    // are there to be found.
    for (int l = 0; l < 50; ++l) content += testpdf::text_at(20, 780 - 15 * l, 10, line);
    doc.pages.push_back({612, 792, content});
  }
  worker.open(1, testpdf::write(worker.dir.file("many.pdf"), doc));
  reply::SearchResults got = search(worker, "ab");
  ASSERT_EQ(got.hits.size(), 2000u);
  for (std::size_t k = 0; k < got.hits.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "hit " << k);
    const SearchHit& hit = got.hits[k];
    const std::size_t on_page = k % 1000;
    const float baseline = 780.0f - 15.0f * float(on_page / 20);
    const float left = 20.0f + 13.9f * float(on_page % 20);  // "ab " is 13.9 points of 10-point Helvetica
    ASSERT_EQ(hit.page, k / 1000);
    ASSERT_EQ(hit.rects.size(), 1u);
    ASSERT_NEAR(hit.rects[0].left, left, 1.5);
    ASSERT_NEAR(hit.rects[0].bottom, baseline, 3);
  }
}

TEST(Search, APageThatCannotBeLoadedEndsTheWalk) {
  Worker worker;
  testpdf::Document doc;
  for (int p = 0; p < 3; ++p) doc.pages.push_back({612, 792, testpdf::text_at(72, 700, 24, "needle")});
  std::string bytes = testpdf::build(doc);
  // The second page object stops being a page (same length, so the offsets hold).
  const std::string page_two = "5 0 obj\n<< /Type /Page ";
  // The search text depends on how the PDF writer numbers and spells its page objects; the
  // assertion stops the test if that changes.
  const std::size_t at = bytes.find(page_two);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, page_two.size(), "5 0 obj\n<< /Type /Font ");
  write_file(worker.dir.file("broken.pdf"), bytes);
  worker.open(1, worker.dir.file("broken.pdf"));
  reply::SearchResults got = search(worker, "needle");
  // Page 2 holds the word too, yet is not reported: the search ends at the bad page instead of
  // skipping it, and keeps the hits found before.
  EXPECT_EQ(hit_pages(got), std::vector<std::uint16_t>{0});
}

TEST(PageText, ReturnsThePageTextAndEmptyForNone) {
  Worker worker;
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), hello_pages()));
  struct Case {
    std::uint16_t page;
    std::string want;
  };
  // Lines are joined by "\r\n". Page 9 doesn't exist and still gets an ordinary reply with empty
  // text.
  const Case cases[] = {{0, "Hello World\r\nSecond"}, {1, ""}, {2, "world again"}, {9, ""}};
  for (const Case& c : cases) {
    worker.send(cmd::PageText{c.page, 1});
    reply::PageText got = worker.expect<reply::PageText>();
    EXPECT_EQ(got.text, c.want) << "page " << c.page;
    EXPECT_EQ(got.page, c.page);
    EXPECT_EQ(got.doc, 1u);
  }
}

TEST(PageChars, GeneratedBreaksHaveNoBoxAndDrawnLettersDo) {
  Worker worker;
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), hello_pages()));
  worker.send(cmd::PageChars{0, 1});
  reply::PageChars got = worker.expect<reply::PageChars>();
  std::u32string codes;
  for (const PageChar& c : got.chars) {
    codes += char32_t(c.code);
  }
  // Must hold before the boxes are checked, because the indices below rely on this exact sequence.
  ASSERT_EQ(codes, U"Hello World\r\nSecond");
  for (std::size_t i = 0; i < got.chars.size(); ++i) {
    const PageChar& c = got.chars[i];
    // A space counts as not drawn, but it isn't required to lack a box either; only the two line
    // break characters are.
    const bool drawn = c.code != '\r' && c.code != '\n' && c.code != ' ';
    if (drawn) {
      ASSERT_TRUE(c.box.has_value()) << "char " << i;
      EXPECT_LT(c.box->left, c.box->right);
      EXPECT_LT(c.box->bottom, c.box->top);
    }
    if (c.code == '\r' || c.code == '\n') {
      EXPECT_FALSE(c.box.has_value()) << "char " << i;
    }
  }
  // The H sits at the start of the first line; the S of the second line below it.
  EXPECT_NEAR(got.chars[0].box->left, 72, 2);
  // "Hello World" takes indices 0 to 10 and the break 11 and 12, so the S is at 13.
  EXPECT_LT(got.chars[13].box->top, got.chars[0].box->bottom);

  for (std::uint16_t page : {1, 9}) {  // no text; past the last page
    worker.send(cmd::PageChars{page, 1});
    reply::PageChars none = worker.expect<reply::PageChars>();
    EXPECT_TRUE(none.chars.empty());
    EXPECT_EQ(none.page, page);
  }
}
