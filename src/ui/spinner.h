#pragma once
// The turning arc that shows work under way: every spinner of the window
// turns at the same speed and sweeps the same arc, only its size, stroke and
// colour differ.
#include <imgui.h>

struct SpinnerLook {
  float radius;
  float thickness;
  ImU32 colour;
  int segments = 24;
  float sweep = 4.5f;  // radians of the circle drawn
};

// Draws the arc around `centre` at the toolkit's current time.
void draw_spinner(ImDrawList& draw, ImVec2 centre, const SpinnerLook& look);
// The same in a square `size` wide at the layout's cursor, which it takes.
void spinner_item(float size, const SpinnerLook& look);
