#pragma once
// The frame's dialog windows share one frame: a floating window with a
// title bar, sized by its content, neither collapsible nor resizable.
#include <string>

// An anchored window stands fixed at the centre of the screen area; the
// others take the toolkit's placement and can be moved. A null `open` gives
// the title bar no close button. Always pair with ImGui::End().
bool begin_dialog_window(const std::string& title, bool* open, bool anchored, float min_content_width = 0);
