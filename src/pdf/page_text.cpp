// Search, page text and character boxes through PDFium's text layer.
#include "pdf/page_text.h"

#include <algorithm>

#include "pdf/engine_text.h"
#include "pdf/handlers.h"
#include "pdf/page_space.h"
#include "pdf/search_text.h"

namespace {

// The cap covers the whole document, as one hit list is passed from page to page. Exactly 2,000
// matches still end the search normally; only the 2,001st makes search_page return false.
constexpr std::size_t kMaxHits = 2000;
constexpr int kMaxCharsExamined = 200'000;

// Orders both axes, since PDFium gives top as the larger y: left 10, top 700, right 50, bottom 690
// becomes {10, 690, 50, 700}.
Rect normalised(double left, double top, double right, double bottom) {
  return Rect{static_cast<float>(std::min(left, right)), static_cast<float>(std::min(top, bottom)),
              static_cast<float>(std::max(left, right)), static_cast<float>(std::max(top, bottom))};
}

// Appends the page's matches; false when the hit cap ended the search.
bool search_page(FPDF_TEXTPAGE text, const PageSpace& space, const std::vector<std::uint16_t>& query,
                 unsigned long flags, std::uint16_t page, std::vector<SearchHit>& hits) {
  const PdfiumApi& api = pdfium();
  SearchHandle search(api.FPDFText_FindStart(text, query.data(), flags, 0));
  if (!search) return true;
  while (api.FPDFText_FindNext(search.get())) {
    const int index = api.FPDFText_GetSchResultIndex(search.get());
    const int count = api.FPDFText_GetSchCount(search.get());
    if (hits.size() >= kMaxHits) return false;
    SearchHit hit{{}, page};
    // FPDFText_GetRect reads from the list built by the latest FPDFText_CountRects on this text
    // page, so this call must come first and not be interleaved with another range.
    const int rects = api.FPDFText_CountRects(text, index, count);
    for (int i = 0; i < rects; ++i) {
      double left, top, right, bottom;
      // A failed read keeps the rectangles gathered so far; the hit is still added, even with
      // none.
      if (!api.FPDFText_GetRect(text, i, &left, &top, &right, &bottom)) break;
      hit.rects.push_back(space.to_displayed(normalised(left, top, right, bottom)));
    }
    hits.push_back(std::move(hit));
  }
  return true;
}

std::string page_text(FPDF_DOCUMENT document, std::uint16_t index) {
  const PdfiumApi& api = pdfium();
  PageHandle page = load_page(document, index);
  if (!page) return {};
  // Declared after the page handle, so it is destroyed first: a text page must be closed before
  // its page.
  TextPageHandle text(api.FPDFText_LoadPage(page.get()));
  if (!text) return {};
  const float w = api.FPDF_GetPageWidthF(page.get());
  const float h = api.FPDF_GetPageHeightF(page.get());
  // The whole displayed page, in the page's own space where the text lies.
  const Rect all = PageSpace(page.get()).to_user(
      Rect{std::min(w, 0.0f), std::min(h, 0.0f), std::max(w, 0.0f), std::max(h, 0.0f)});
  const double left = all.left, top = all.top, right = all.right, bottom = all.bottom;
  // With no buffer the call only reports how many UTF-16 units are needed; the second call fills a
  // buffer of that size.
  const int units = api.FPDFText_GetBoundedText(text.get(), left, top, right, bottom, nullptr, 0);
  if (units <= 0) return {};
  std::vector<std::uint16_t> buffer(static_cast<std::size_t>(units));
  const int got = api.FPDFText_GetBoundedText(text.get(), left, top, right, bottom, buffer.data(), units);
  if (got <= 0) return {};
  return utf16_to_utf8(buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(got), buffer.size()))
      .value_or(std::string());
}

std::vector<PageChar> page_chars(FPDF_PAGE page) {
  std::vector<PageChar> chars;
  if (page == nullptr) return chars;
  TextPageHandle text(pdfium().FPDFText_LoadPage(page));
  if (!text) return chars;
  // A negative count becomes 0; cast to size_t unclamped, -1 would ask reserve for an enormous
  // size. The cap counts characters examined, including those left out of the result.
  const int examined = std::min(std::max(pdfium().FPDFText_CountChars(text.get()), 0), kMaxCharsExamined);
  chars.reserve(static_cast<std::size_t>(examined));
  const PageSpace space(page);
  // The loop header has no increment because next_page_char advances i through its reference, also
  // for characters it leaves out.
  for (int i = 0; i < examined;)
    if (std::optional<PageChar> c = next_page_char(text.get(), i)) {
      if (c->box) c->box = space.to_displayed(*c->box);
      chars.push_back(*c);
    }
  return chars;
}

}  // namespace

std::optional<PageChar> next_page_char(FPDF_TEXTPAGE text, int& index) {
  const PdfiumApi& api = pdfium();
  // The index moves before any return, so a caller's loop cannot stall on a rejected character.
  const int at = index++;
  const unsigned int code = api.FPDFText_GetUnicode(text, at);
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return std::nullopt;
  PageChar out{std::nullopt, code};
  if (api.FPDFText_IsGenerated(text, at) == 1) return out;  // a space or line break between runs
  FS_RECTF box{};
  if (!api.FPDFText_GetLooseCharBox(text, at, &box)) return out;
  const float x0 = std::min(box.left, box.right), x1 = std::max(box.left, box.right);
  const float y0 = std::min(box.top, box.bottom), y1 = std::max(box.top, box.bottom);
  // The strict comparisons drop a box of zero width or height but keep the character itself.
  if (x1 > x0 && y1 > y0) out.box = Rect{x0, y0, x1, y1};
  return out;
}

// An unknown document gets no reply. Otherwise one reply is sent, even for a blank query or when
// the page loop ends early.
void handle_search(EngineWorker& worker, cmd::Search command) {
  OpenDocument* document = worker.find(command.doc);
  if (document == nullptr) return;
  // The query is moved into the reply untrimmed, so the code below reads results.query and not
  // command.query.
  reply::SearchResults results{std::move(command.query), {}, command.doc};
  const std::string needle = trim_unicode_space(results.query);
  if (!needle.empty()) {
    const std::vector<std::uint16_t> query = utf8_to_utf16z(needle);
    const SearchNeedle filter = search_needle(needle, command.match_case);
    SearchTextCache& cache = document->search_text;
    const unsigned long flags = command.match_case ? FPDF_MATCHCASE : 0;
    const std::uint16_t count = page_count(document->handle());
    for (std::uint16_t index = 0; index < count; ++index) {
      // Most of a search is loading text pages: a page whose text, read by
      // an earlier search, cannot hold the query is not loaded again.
      if (!cache.may_match(index, filter)) continue;
      PageHandle page = load_page(document->handle(), index);
      if (!page) break;  // later pages are not searched
      TextPageHandle text(pdfium().FPDFText_LoadPage(page.get()));
      if (!text) {
        cache.remember_unreadable(index);
        continue;
      }
      cache.remember(index, text.get());
      // Asked again now that the page's text has been remembered: if it cannot hold the query,
      // PDFium's own search is skipped.
      if (!cache.may_match(index, filter)) continue;
      // False means the cap was reached, so the remaining pages are left and the hits found so far
      // are sent.
      if (!search_page(text.get(), PageSpace(page.get()), query, flags, index, results.hits)) break;
    }
  }
  worker.send_reply(std::move(results));
}

void handle_page_text(EngineWorker& worker, cmd::PageText command) {
  const OpenDocument* document = worker.find(command.doc);
  if (document == nullptr) return;
  worker.send_reply(reply::PageText{page_text(document->handle(), command.page), command.doc, command.page});
}

void handle_page_chars(EngineWorker& worker, cmd::PageChars command) {
  const OpenDocument* document = worker.find(command.doc);
  if (document == nullptr) return;
  PageHandle loaded;
  // The handle is declared outside the call so that a page placed in it stays open while
  // page_chars reads. A null page yields an empty list, which is still sent.
  FPDF_PAGE page = worker.page_to_read(command.doc, document->handle(), command.page, loaded);
  worker.send_reply(reply::PageChars{page_chars(page), command.doc, command.page});
}
