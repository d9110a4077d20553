// Ruling pages out of a search by the text an earlier search read.
#include "pdf/search_text.h"

#include <algorithm>
#include <functional>

namespace {

// Stand-ins for the characters outside ASCII in a page's folded text.
constexpr char kOther = static_cast<char>(0x80);
constexpr char kDottedCapitalI = static_cast<char>(0x81);  // U+0130, lower case 'i'
constexpr char kKelvin = static_cast<char>(0x82);          // U+212A, lower case 'k'

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A page character against a (lowered) query character when case does not matter.
bool same_ignoring_case(char page, char query) {
  if (page == kDottedCapitalI) return query == 'i';
  if (page == kKelvin) return query == 'k';
  return ascii_lower(page) == query;
}

// The page byte must come first and the query byte second, because the case-blind comparison
// lowers only the page side. The fragment therefore has to arrive already lowered.
bool contains(const std::string& text, const std::string& fragment, bool match_case) {
  if (match_case) return text.find(fragment) != std::string::npos;
  return std::search(text.begin(), text.end(), fragment.begin(), fragment.end(), same_ignoring_case) != text.end();
}

}  // namespace

// Without case matching, "Total cost" gives "total" and "cost". A character outside ASCII takes
// several UTF-8 bytes, and each of them closes the run; after the first, closing does nothing.
SearchNeedle search_needle(std::string_view trimmed_query, bool match_case) {
  SearchNeedle needle{{}, match_case};
  std::string run;
  auto close_run = [&] {
    if (!run.empty()) needle.fragments.push_back(std::move(run));
    // A moved-from string has unspecified contents, so it is cleared before the next run starts.
    run.clear();
  };
  for (char c : trimmed_query) {
    if (c == '\0') break;  // the engine reads the query up to its first NUL
    const unsigned char u = static_cast<unsigned char>(c);
    if (u > 0x20 && u < 0x7F) {
      run.push_back(match_case ? c : ascii_lower(c));
    } else {
      close_run();
    }
  }
  close_run();
  // The longest fragment rules out the most pages; test it first.
  std::stable_sort(needle.fragments.begin(), needle.fragments.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return needle;
}

std::string SearchTextCache::fold_units(const std::uint16_t* units, std::size_t count) {
  std::string folded(count, kOther);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t u = units[i];
    // A zero unit keeps the filler byte. One output byte per unit means a surrogate pair becomes
    // two fillers.
    if (u != 0 && u < 0x80) folded[i] = static_cast<char>(u);
    else if (u == 0x0130) folded[i] = kDottedCapitalI;
    else if (u == 0x212A) folded[i] = kKelvin;
  }
  return folded;
}

bool SearchTextCache::known(std::uint16_t page) const {
  return page < pages_.size() && pages_[page].state != State::Unknown;
}

// A needle without fragments passes for a page with text, since all_of is true on an empty range.
// An unreadable page is ruled out whatever the needle holds.
bool SearchTextCache::may_match(std::uint16_t page, const SearchNeedle& needle) const {
  if (!known(page)) return true;
  const Page& entry = pages_[page];
  if (entry.state == State::Unreadable) return false;
  return std::all_of(needle.fragments.begin(), needle.fragments.end(),
                     [&](const std::string& fragment) { return contains(entry.text, fragment, needle.match_case); });
}

// Growing the vector leaves skipped pages Unknown and may move the entries, so a pointer returned
// earlier must not be kept across calls.
SearchTextCache::Page* SearchTextCache::slot(std::uint16_t page) {
  if (page >= pages_.size()) pages_.resize(static_cast<std::size_t>(page) + 1);
  return &pages_[page];
}

void SearchTextCache::remember(std::uint16_t page, FPDF_TEXTPAGE text) {
  const PdfiumApi& api = pdfium();
  const int chars = api.FPDFText_CountChars(text);
  if (chars < 0) return;
  const std::size_t cost = static_cast<std::size_t>(chars) + sizeof(Page);
  // A page is charged once, and one that would exceed the budget stays unknown, so may_match keeps
  // letting it through.
  if (known(page) || bytes_ + cost > kBudgetBytes) return;
  std::vector<std::uint16_t> units(static_cast<std::size_t>(chars) + 1);
  // The returned count includes the terminating zero: 5 characters give 6, hence the subtraction
  // below. An empty page skips the call and counts as 1, so it is stored with empty text and later
  // ruled out for any needle with a fragment.
  const int got = chars == 0 ? 1 : api.FPDFText_GetText(text, 0, chars, units.data());
  if (got <= 0) return;
  const std::size_t length = std::min(static_cast<std::size_t>(got - 1), static_cast<std::size_t>(chars));
  Page* entry = slot(page);
  entry->text = fold_units(units.data(), length);
  entry->state = State::Text;
  bytes_ += cost;
}

void SearchTextCache::remember_unreadable(std::uint16_t page) {
  if (known(page) || bytes_ + sizeof(Page) > kBudgetBytes) return;
  slot(page)->state = State::Unreadable;
  bytes_ += sizeof(Page);
}
