/*
 * Orders versions by turning each text into a list of numbers and comparing the lists from the
 * left, so "1.10" comes after "1.9".
 */
#include "updater/version_order.h"

#include <algorithm>
#include <string>

#include "utf8.h"

namespace {

// Stops at the first character that is not a digit: "3-beta" gives 3.
std::uint64_t next_version_part(std::string_view part) {
  std::uint64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the value cannot wrap: 18446744073709551615 still fits, while
    // one more gives 0.
    if (value > (UINT64_MAX - digit) / 10) return 0;  // does not fit: counts as 0
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::vector<std::uint64_t> parse_version(std::string_view text) {
  const std::string trimmed = trim_unicode_space(text);
  // `rest` only points into `trimmed`, which must live as long as it does.
  std::string_view rest = trimmed;
  while (!rest.empty() && rest.front() == 'v') rest.remove_prefix(1);
  std::vector<std::uint64_t> parts;
  while (true) {
    const std::size_t dot = rest.find('.');
    // Runs at least once, so an empty text gives one part, 0, and "1..2" gives 1, 0, 2.
    parts.push_back(next_version_part(rest.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return parts;
}

bool is_newer_version(std::string_view a, std::string_view b) {
  const std::vector<std::uint64_t> left = parse_version(a);
  const std::vector<std::uint64_t> right = parse_version(b);
  const std::size_t length = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint64_t x = i < left.size() ? left[i] : 0;
    const std::uint64_t y = i < right.size() ? right[i] : 0;
    if (x != y) return x > y;
  }
  // No part differed, so "1.2" and "1.2.0" are equal and neither is newer.
  return false;
}
