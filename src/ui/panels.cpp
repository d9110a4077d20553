/*
 * Builds the strips along the window's edges on Dear ImGui's viewport side bars; each one shrinks
 * the viewport's work area, so the order of calls decides their stacking and what free_work_rect
 * returns.
 */
#include "ui/panels.h"

namespace {

// A strip is as tall as its contents were in the last frame that drew it.
float strip_height(const char* name, const PanelStyle& style) {
  // A strip not drawn before has no window yet and starts with 26. Contents 30 high with a margin
  // of 2 give 34.
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  const float content = window != nullptr && window->ContentSize.y > 0 ? window->ContentSize.y : 26.0f;
  return content + 2 * style.margin.y;  // the content includes the extra top margin
}

}  // namespace

void begin_panel(const char* name, bool top, const PanelStyle& style) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, style.margin);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, style.stroke != 0 ? 1.0f : 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, style.fill);
  ImGui::PushStyleColor(ImGuiCol_Border, style.stroke);
  ImGui::BeginViewportSideBar(name, ImGui::GetMainViewport(), top ? ImGuiDir_Up : ImGuiDir_Down,
                              strip_height(name, style),
                              ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                  ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
  // Begin has already used these styles, so popping them here keeps them away from the strip's
  // contents.
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
  if (style.top_extra > 0) ImGui::SetCursorPosY(ImGui::GetCursorPosY() + style.top_extra);
}

void end_panel() { ImGui::End(); }

ImRect free_work_rect() {
  auto* viewport = static_cast<ImGuiViewportP*>(ImGui::GetMainViewport());
  return viewport->GetBuildWorkRect();
}
