/*
 * Derives the arc's start angle from the toolkit's clock, so no state is kept between frames and
 * all spinners of one frame stand at the same angle.
 */
#include "ui/spinner.h"

namespace {
// One full turn takes about 1.05 seconds (2π / 6).
constexpr float kRadiansPerSecond = 6.0f;
}

void draw_spinner(ImDrawList& draw, ImVec2 centre, const SpinnerLook& look) {
  const float start = static_cast<float>(ImGui::GetTime()) * kRadiansPerSecond;
  draw.PathArcTo(centre, look.radius, start, start + look.sweep, look.segments);
  draw.PathStroke(look.colour, false, look.thickness);
}

void spinner_item(float size, const SpinnerLook& look) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  draw_spinner(*ImGui::GetWindowDrawList(), ImVec2(origin.x + size / 2, origin.y + size / 2), look);
  ImGui::Dummy(ImVec2(size, size));
}
