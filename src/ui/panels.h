#pragma once
// The strips around the document: each takes its height from the space the
// strips before it left (top ones downward, bottom ones upward), and the
// central panel fills what remains.
#include <imgui.h>
#include <imgui_internal.h>

struct PanelStyle {
  ImVec2 margin;        // inner margin left/right and top/bottom
  ImU32 fill = 0;
  ImU32 stroke = 0;     // 0: no stroke
  float top_extra = 0;  // more margin at the top than at the bottom
};

// Begins a strip at the top (up) or bottom of the window; always pair with end_panel.
void begin_panel(const char* name, bool top, const PanelStyle& style);
void end_panel();

// The rectangle the strips drawn so far left free.
ImRect free_work_rect();
