#include "ui/item_rects.h"

#include <unordered_map>

namespace {
// One recording at a time, for the toolkit context the test drives:
// record_item_rects starts and ends it, and forgets what an earlier one kept.
bool g_recording = false;
std::unordered_map<std::string, ItemRect> g_rects;
}  // namespace

void record_item_rects(bool on) {
  // Switching either way also forgets earlier rectangles.
  g_recording = on;
  g_rects.clear();
}

void note_item(const std::string& name) {
  if (g_recording) g_rects[name] = ItemRect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::GetFrameCount()};
}

std::optional<ItemRect> item_rect(const std::string& name) {
  const auto found = g_rects.find(name);
  if (found == g_rects.end() || found->second.frame != ImGui::GetFrameCount()) return std::nullopt;
  return found->second;
}
