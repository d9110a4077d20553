#include "unicode_case.h"

#include <memory>

#include <unicode/ucasemap.h>

std::string lower_case_full(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
  if (U_FAILURE(status) || text.size() > INT32_MAX / 4) return std::string(text);
  const auto length = static_cast<int32_t>(text.size());
  // Lower-casing grows a text by at most a factor of 3/2 in UTF-8; retry on the odd overflow.
  std::string out(text.size() * 3 / 2 + 16, '\0');
  int32_t needed = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(), length,
                                        &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    out.assign(static_cast<std::size_t>(needed), '\0');
    needed = ucasemap_utf8ToLower(map.get(), out.data(), needed, text.data(), length, &status);
  }
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<std::size_t>(needed));
  return out;
}
