#pragma once
// The toolbar under the menu bar: file commands, history, pointer tools,
// zoom with its zoom box, fit modes, rotation, side panel and full screen,
// the find box of a ready document, and the properties button at the right.
#include "app/bar_states.h"
#include "text.h"

// The history buttons' labels, here and in the status bar.
inline constexpr Text kBackLabel{"Back", "Kembali"};
inline constexpr Text kForwardLabel{"Forward", "Maju"};

// The toolbar's row, without wrapping.
void toolbar_row(ToolbarState& state);
void show_toolbar(ToolbarState& state);
void show_properties_button(ToolbarState& state);

// The zoom as the zoom box and the status bar show it: "125%".
std::string zoom_percent(float zoom);
