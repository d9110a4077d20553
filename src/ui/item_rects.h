#pragma once
// Where the named widgets of the last frames were laid out, kept only while
// recording is switched on: headless tests click a widget inside the
// rectangle the toolkit gave it.
#include <optional>
#include <string>

#include <imgui.h>

void record_item_rects(bool on);
// The toolkit's last item, under that name.
void note_item(const std::string& name);
struct ItemRect {
  ImVec2 min, max;
  int frame = 0;  // the toolkit's frame count when it was laid out
  ImVec2 centre() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
};
// Only a widget of the toolkit's latest frame.
std::optional<ItemRect> item_rect(const std::string& name);
