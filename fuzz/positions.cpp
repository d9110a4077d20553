// posisi.json: any bytes give a store or none, and a store that was read
// writes a file that reads back as the same store.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/positions.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = parse_positions(text);
  if (!read) return 0;
  const auto& entries = read->entries;
  for (const auto& [key, p] : entries)
    if (!std::isfinite(p.zoom) || !is_valid_utf8(key)) std::abort();

  // What is written reads back whole: nothing in it is left out.
  const std::string written = format_positions(entries);
  const auto back = parse_positions(written);
  if (!back || back->left_out != 0 || back->entries.size() != entries.size()) std::abort();
  for (const auto& [key, p] : entries) {
    auto it = back->entries.find(key);
    if (it == back->entries.end()) std::abort();
    const Position& q = it->second;
    if (q.page != p.page || q.zoom != p.zoom || q.fit != p.fit || q.layout != p.layout || q.at != p.at) std::abort();
  }
  return 0;
}
