#include "pdf/mark_order.h"

#include <bit>

std::int32_t total_order_key(float value) {
  const auto bits = std::bit_cast<std::int32_t>(value);
  // Negative floats order backwards as integers: flip their magnitude bits.
  return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

bool compare_mark_reading_order(const DocumentMark& a, const DocumentMark& b) {
  auto key = [](const DocumentMark& m) {
    if (m.mark.rects.empty()) return std::pair{total_order_key(0.0f), total_order_key(0.0f)};
    return std::pair{total_order_key(m.mark.rects.front().top), total_order_key(m.mark.rects.front().left)};
  };
  const auto [a_top, a_left] = key(a);
  const auto [b_top, b_left] = key(b);
  if (a_top != b_top) return a_top > b_top;  // the higher mark first
  return a_left < b_left;
}
