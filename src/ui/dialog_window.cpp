/*
 * Turns the caller's choices into window flags and next-window settings, which ImGui applies at
 * the Begin that follows.
 */
#include "ui/dialog_window.h"

#include <cfloat>

#include <imgui.h>

bool begin_dialog_window(const std::string& title, bool* open, bool anchored, float min_content_width) {
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                           ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
  if (anchored) {
    flags |= ImGuiWindowFlags_NoMove;
    // Set in every frame, so the window stays centred when its content changes size.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  }
  if (min_content_width > 0) {
    const float padding = ImGui::GetStyle().WindowPadding.x;
    // The limit includes the padding: 300 with padding 8 becomes 316.
    ImGui::SetNextWindowSizeConstraints(ImVec2(min_content_width + 2 * padding, 0), ImVec2(FLT_MAX, FLT_MAX));
  }
  return ImGui::Begin(title.c_str(), open, flags);
}
