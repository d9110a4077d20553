/*
 * Finds where a right-aligned part starts and keeps a narrower clip rectangle pushed for the guard
 * object's lifetime.
 */
#include "ui/right_part.h"

#include <algorithm>

#include <imgui_internal.h>

float right_part_x(float width) {
  return std::max(ImGui::GetWindowContentRegionMin().x, ImGui::GetWindowContentRegionMax().x - width);
}

ClipBeforeRightPart::ClipBeforeRightPart(float right_width) {
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float limit = window->Pos.x + right_part_x(right_width) - ImGui::GetStyle().ItemSpacing.x;
  const ImRect clip = window->ClipRect;
  // A limit left of the clip's start gives zero width, not an inverted rectangle.
  ImGui::PushClipRect(clip.Min, ImVec2(std::max(clip.Min.x, std::min(clip.Max.x, limit)), clip.Max.y), true);
}

ClipBeforeRightPart::~ClipBeforeRightPart() { ImGui::PopClipRect(); }
