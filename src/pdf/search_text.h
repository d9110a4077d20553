#pragma once
// The text of pages a search has read, kept per document so that a later
// search loads only the pages whose text can hold a match. PDFium's own find
// still decides every hit; this text only rules pages out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdfium_api.h"

// What a page's text must contain for the engine's find to match a query:
// the runs of printable ASCII between the characters where the engine may
// split the query into words (a space, anything outside ASCII), lowered when
// the case does not matter. Empty when the query holds no such run.
struct SearchNeedle {
  std::vector<std::string> fragments;
  bool match_case = false;
};
SearchNeedle search_needle(std::string_view trimmed_query, bool match_case);

class SearchTextCache {
 public:
  // At most this many bytes of page text per document; pages beyond it are
  // searched without being ruled out first.
  static constexpr std::size_t kBudgetBytes = 16u << 20;

  // Whether the page's text is known (read by an earlier search).
  bool known(std::uint16_t page) const;
  // False only when the page's known text cannot hold the needle.
  bool may_match(std::uint16_t page, const SearchNeedle& needle) const;
  // Keeps the text of a loaded text page, within the budget.
  void remember(std::uint16_t page, FPDF_TEXTPAGE text);
  // Keeps that the page's text layer could not be loaded.
  void remember_unreadable(std::uint16_t page);
  std::size_t bytes() const { return bytes_; }

  // One byte per UTF-16 unit of the engine's page text: ASCII as it is,
  // anything else a byte above 0x7F that no query fragment holds, except the
  // two characters whose lower case is ASCII (U+0130 and U+212A).
  static std::string fold_units(const std::uint16_t* units, std::size_t count);

 private:
  enum class State : std::uint8_t { Unknown, Text, Unreadable };
  struct Page {
    State state = State::Unknown;
    std::string text;
  };
  Page* slot(std::uint16_t page);
  std::vector<Page> pages_;
  std::size_t bytes_ = 0;
};
