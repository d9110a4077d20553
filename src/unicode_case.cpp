#include "unicode_case.h"

#include <memory>

#include <unicode/ucasemap.h>

namespace {
using CaseMap = std::unique_ptr<UCaseMap, decltype(&ucasemap_close)>;

// One map per thread: opening it costs more than mapping a path.
UCaseMap* language_neutral_map() {
  thread_local CaseMap map = [] {
    UErrorCode status = U_ZERO_ERROR;
    CaseMap made(ucasemap_open("", 0, &status), &ucasemap_close);
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return map.get();
}
}  // namespace

std::string lower_case_full(std::string_view text) {
  bool ascii = true;
  for (char ch : text) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  if (ascii) {
    std::string out(text);
    for (char& ch : out)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  UCaseMap* map = language_neutral_map();
  if (!map || text.size() > INT32_MAX / 4) return std::string(text);
  const auto length = static_cast<int32_t>(text.size());
  // Lower-casing grows a text by at most a factor of 3/2 in UTF-8; retry on the odd overflow.
  std::string out(text.size() * 3 / 2 + 16, '\0');
  int32_t needed = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), text.data(), length,
                                        &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    out.assign(static_cast<std::size_t>(needed), '\0');
    needed = ucasemap_utf8ToLower(map, out.data(), needed, text.data(), length, &status);
  }
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<std::size_t>(needed));
  return out;
}
