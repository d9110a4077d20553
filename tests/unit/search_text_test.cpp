// Searches that rule pages out by their remembered text must answer exactly
// what the engine's own find answers page by page.
#include <gtest/gtest.h>

#include "pdf/engine_text.h"
#include "pdf/engine_worker.h"
#include "pdf/pdfium_api.h"
#include "pdf/pdfium_handles.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "utf8.h"

using namespace testing_support;

namespace {

// The plain search: every page loaded, the engine's find on each.
std::vector<SearchHit> plain_search(FPDF_DOCUMENT document, const std::string& query, bool match_case) {
  const PdfiumApi& api = pdfium();
  std::vector<SearchHit> hits;
  // The query is trimmed before the find, so "  river " looks for "river", and a query of nothing
  // but spaces has no hits.
  const std::string needle = trim_unicode_space(query);
  if (needle.empty()) return hits;
  // PDFium reads the needle as UTF-16 up to a zero unit, so the converted text has to end with
  // one.
  const std::vector<std::uint16_t> units = utf8_to_utf16z(needle);
  for (int index = 0; index < api.FPDF_GetPageCount(document); ++index) {
    PageHandle page(api.FPDF_LoadPage(document, index));
    // A page that does not load ends the whole search, while a page without a text layer is only
    // skipped.
    if (!page) break;
    TextPageHandle text(api.FPDFText_LoadPage(page.get()));
    if (!text) continue;
    // The handles are destroyed in reverse order of declaration: the search first, then the text
    // page it reads, then the page.
    SearchHandle search(api.FPDFText_FindStart(text.get(), units.data(), match_case ? FPDF_MATCHCASE : 0, 0));
    while (search && api.FPDFText_FindNext(search.get())) {
      // The cap counts hits over the whole document and is tested before a hit is added, so the
      // list stops at exactly 2000.
      if (hits.size() >= 2000) return hits;
      SearchHit hit{{}, static_cast<std::uint16_t>(index)};
      // FPDFText_GetRect reads the rectangles prepared by the latest FPDFText_CountRects call, so
      // the count has to come first. A hit that runs over a line break can have more than one.
      const int rects = api.FPDFText_CountRects(text.get(), api.FPDFText_GetSchResultIndex(search.get()),
                                                api.FPDFText_GetSchCount(search.get()));
      for (int i = 0; i < rects; ++i) {
        double l, t, r, b;
        if (!api.FPDFText_GetRect(text.get(), i, &l, &t, &r, &b)) break;
        // Each pair is sorted so that the smaller coordinate comes first, then narrowed from
        // double to float.
        hit.rects.push_back(Rect{float(std::min(l, r)), float(std::min(t, b)), float(std::max(l, r)), float(std::max(t, b))});
      }
      hits.push_back(std::move(hit));
    }
  }
  return hits;
}

// Coordinates are compared exactly, with no tolerance, because both sides should come from the
// same engine values. The sizes are asserted first so that the indexing below stays in range; a
// failed assert leaves only this helper, and the caller goes on.
void expect_same_hits(const std::vector<SearchHit>& got, const std::vector<SearchHit>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "hit " << k);
    ASSERT_EQ(got[k].page, want[k].page);
    ASSERT_EQ(got[k].rects.size(), want[k].rects.size());
    for (std::size_t r = 0; r < got[k].rects.size(); ++r) {
      EXPECT_EQ(got[k].rects[r].left, want[k].rects[r].left);
      EXPECT_EQ(got[k].rects[r].top, want[k].rects[r].top);
      EXPECT_EQ(got[k].rects[r].right, want[k].rects[r].right);
      EXPECT_EQ(got[k].rects[r].bottom, want[k].rects[r].bottom);
    }
  }
}

std::vector<SearchHit> worker_search(InlineWorker& engine, const std::string& query, bool match_case) {
  std::vector<EngineCommand> batch;
  batch.push_back(cmd::Search{match_case, 1, query});
  engine.run_batch(std::move(batch));
  std::vector<EngineReply> replies = engine.take_replies();
  EXPECT_EQ(replies.size(), 1u);
  // The number and type are tested before std::get, so an unexpected reply yields an empty list
  // and not an exception.
  if (replies.size() != 1 || !std::holds_alternative<reply::SearchResults>(replies[0])) return {};
  return std::get<reply::SearchResults>(replies[0]).hits;
}

// Opens the file as document 1, the id that worker_search and the find(1) calls rely on. It
// returns void because the ASSERT macros need that.
void open(InlineWorker& engine, const std::string& path) {
  std::vector<EngineCommand> batch;
  batch.push_back(cmd::Open{1, std::nullopt, path});
  engine.run_batch(std::move(batch));
  std::vector<EngineReply> replies = engine.take_replies();
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<reply::Opened>(replies[0]));
}

// Pages in several letter cases, a word hyphenated across two lines, several
// hits on a line, words that touch, text outside ASCII (WinAnsi e-acute and
// curly quotes), a page with no text, and 2,400 matches of "ab" so the hit cap
// ends a search.
testpdf::Document mixed_pages() {
  testpdf::Document doc;
  doc.pages.push_back({612, 792, testpdf::text_at(72, 700, 14, "The Harbour opens; harbour HARBOUR harbourharbour") +
                                     testpdf::text_at(72, 680, 14, "a long har-") +
                                     testpdf::text_at(72, 664, 14, "bour wall, chapter 12 of 120")});
  doc.pages.push_back({612, 792, ""});
  // The doubled backslashes leave octal escapes such as \351 in the page content, to be decoded by
  // the PDF reader and not by the C++ compiler.
  doc.pages.push_back({612, 792, testpdf::text_at(72, 700, 14, "caf\\351 au lait, \\223quoted\\224 and na\\357ve") +
                                     testpdf::text_at(72, 680, 14, "Chapter 3: the river")});
  std::string line;
  // Twenty matches a line and 40 lines a page make 800 on each of three pages, so the cap of 2000
  // falls partway through the last one.
  for (int i = 0; i < 20; ++i) line += "ab ";
  for (int p = 0; p < 3; ++p) {
    std::string content = testpdf::text_at(20, 790, 8, "page " + std::to_string(p + 4) + " harbour");
    for (int l = 0; l < 40; ++l) content += testpdf::text_at(20, 770 - 15 * l, 10, line);
    doc.pages.push_back({612, 792, content});
  }
  return doc;
}

}  // namespace

TEST(SearchText, RepeatedSearchesAnswerAsTheEnginesOwnFind) {
  // Besides plain words, the queries run across touching words ("harbourh"), the line-end hyphen
  // ("har-", "har bour") and spaces ("b a"), and "zebrafish" stands for a word found on no page.
  const char* const queries[] = {"harbour", "Harbour",   "HARBOUR", "harbourh",  "har-",       "har bour",
                                 "bour wall", "chapter 12", "12",     "chapter",   "caf\u00e9",  "\u201cquoted\u201d",
                                 "na\u00efve", "au lait",  "ab",      "ab ab",     "zebrafish",  "\u00e9",
                                 "  river ",  "a",         "b a",     "3: the",    "page 5",     "h"};
  InlineWorker engine;
  open(engine, testpdf::write(engine.dir.file("mixed.pdf"), mixed_pages()));
  // Both searches read this same loaded document, so a difference can only come from how the
  // worker searches.
  FPDF_DOCUMENT document = engine.worker->find(1)->handle();
  // The outer index is match_case, with false as 0 and true as 1; the inner one follows the order
  // of the queries.
  std::vector<std::vector<SearchHit>> want[2];
  for (bool match_case : {false, true})
    for (const char* query : queries) want[match_case].push_back(plain_search(document, query, match_case));
  // The first round finds the pages' text unknown, the later ones known.
  for (int round = 0; round < 3; ++round)
    for (bool match_case : {false, true})
      for (std::size_t q = 0; q < std::size(queries); ++q) {
        SCOPED_TRACE(testing::Message() << "round " << round << " query '" << queries[q] << "' case " << match_case);
        expect_same_hits(worker_search(engine, queries[q], match_case), want[match_case][q]);
      }
  // Index 14 is the place of "ab" in the queries, so adding or removing an entry before it means
  // changing this number.
  EXPECT_EQ(want[false][14].size(), 2000u);  // "ab" reached the cap
  // Shows that text was really kept; without it the later rounds would only repeat the first.
  EXPECT_GT(engine.worker->find(1)->search_text.bytes(), 0u);
}

// The remembered text belongs to one loaded document: a reload after a save
// in place starts without it, and the worker keeps none for a closed document.
TEST(SearchText, ReloadAndCloseDropTheRememberedText) {
  InlineWorker engine;
  const std::string path = testpdf::write(engine.dir.file("a.pdf"), mixed_pages());
  open(engine, path);
  // The first search is what fills the remembered text, so it has to run before the size is
  // checked.
  EXPECT_FALSE(worker_search(engine, "harbour", false).empty());
  EXPECT_GT(engine.worker->find(1)->search_text.bytes(), 0u);

  std::vector<EngineCommand> save;
  save.push_back(cmd::Save{true, 1, path});  // saved in place, then reloaded
  engine.run_batch(std::move(save));
  std::vector<EngineReply> replies = engine.take_replies();
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<reply::Saved>(replies[0]));
  ASSERT_FALSE(std::get<reply::Saved>(replies[0]).error);
  // This has to be read before the next search, which may fill the text again.
  EXPECT_EQ(engine.worker->find(1)->search_text.bytes(), 0u);
  // The document handle is fetched again here because the reload put a newly loaded document
  // behind the same id.
  expect_same_hits(worker_search(engine, "harbour", false),
                   plain_search(engine.worker->find(1)->handle(), "harbour", false));

  std::vector<EngineCommand> close;
  close.push_back(cmd::Close{1});
  engine.run_batch(std::move(close));
  engine.take_replies();
  EXPECT_EQ(engine.worker->find(1), nullptr);
}

// Fragments are the runs of ASCII characters left when the query is cut at white space and at
// characters outside ASCII. They are lowered to small letters unless case matters. "café au" gives
// "caf" and "au", as the accented letter ends the first run, and a query with no ASCII gives no
// fragment to rule a page out by.
TEST(SearchText, NeedleFragmentsAreTheAsciiRunsTheEngineCannotSplit) {
  struct Case {
    const char* query;
    bool match_case;
    std::vector<std::string> fragments;
  };
  const Case cases[] = {
      {"Harbour", false, {"harbour"}},
      {"Harbour", true, {"Harbour"}},
      {"chapter 12", false, {"chapter", "12"}},
      {"caf\u00e9 au", false, {"caf", "au"}},
      {"a\tb", false, {"a", "b"}},
      {"\u6e2f\u53e3", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(search_needle(c.query, c.match_case).fragments, c.fragments);
  }
  // A NUL ends the query as the engine reads it.
  EXPECT_EQ(search_needle(std::string_view("ab\0cdef", 7), false).fragments, std::vector<std::string>{"ab"});
}
