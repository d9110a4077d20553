/*
 * Trims a tab's per-page lists to the drawn range widened by the margin. A list and its request
 * mark are erased by the same test, so that no mark outlives its list.
 */
#include "app/page_caches.h"

#include <algorithm>

void drop_far_page_caches(DocumentTab& tab, std::uint16_t smallest_drawn, std::uint16_t largest_drawn, int margin) {
  // Worked out in int so the subtraction may go below zero: pages 2 to 3 with margin 5 keep 0 to
  // 8.
  const int lo = std::max(0, static_cast<int>(smallest_drawn) - margin);
  const int hi = static_cast<int>(largest_drawn) + margin;
  const auto far = [&](std::uint16_t page) { return page < lo || page > hi; };
  const auto far_entry = [&](const auto& entry) { return far(entry.first); };
  std::erase_if(tab.page_chars, far_entry);
  std::erase_if(tab.chars_requested, far);
  std::erase_if(tab.page_marks, far_entry);
  std::erase_if(tab.marks_requested, far);
  const auto far_and_not_edited = [&](std::uint16_t page) {
    return far(page) && !(tab.field_edit && tab.field_edit->page == page);
  };
  std::erase_if(tab.form_fields, [&](const auto& entry) { return far_and_not_edited(entry.first); });
  std::erase_if(tab.fields_requested, far_and_not_edited);
}
