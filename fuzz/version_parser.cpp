// Version texts: parsing never fails, and the order is a strict one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/version_order.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Two versions from one input: split at the first NUL, or at the middle.
  std::size_t cut = text.find('\0');
  if (cut == std::string_view::npos) cut = size / 2;
  const std::string_view a = text.substr(0, cut);
  const std::string_view b = text.substr(cut == size ? cut : cut + 1);
  if (parse_version(a).empty() || parse_version(b).empty()) std::abort();
  if (is_newer_version(a, a)) std::abort();
  if (is_newer_version(a, b) && is_newer_version(b, a)) std::abort();
  return 0;
}
