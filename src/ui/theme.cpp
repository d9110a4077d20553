/*
 * Fills a Dear ImGui style with fixed colours, strokes, radii and spacing. apply_light_theme works
 * on whatever style it is given, and install_light_theme runs it on a copy of the current
 * context's style and writes that back, so a context must exist by then. Values not set here stay
 * as they were.
 */
#include "ui/theme.h"

namespace {
// Maps 0–255 onto the 0–1 floats of ImVec4: 51 becomes 0.2. The float divisor matters, since an
// integer division would give 0 for everything below 255.
ImVec4 rgb(int r, int g, int b, int a = 255) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
}  // namespace

void apply_light_theme(ImGuiStyle& style) {
  // Has to come first: it writes the colour slots and would undo the assignments below. Slots not
  // assigned here keep its values.
  ImGui::StyleColorsLight(&style);  // dark mode off: every slot starts from the light set
  ImVec4* c = style.Colors;

  // The panel, accent and faint colours are repeated as packed constants in theme.h for widgets
  // that draw by themselves; change both together.
  const ImVec4 text = rgb(31, 35, 40);
  const ImVec4 window_fill = rgb(255, 255, 255);
  const ImVec4 panel_fill = rgb(244, 246, 248);
  const ImVec4 frame = rgb(208, 215, 222);
  const ImVec4 accent = rgb(27, 110, 194);
  const ImVec4 selection = rgb(228, 239, 250);
  const ImVec4 faint = rgb(247, 249, 251);
  const ImVec4 extreme = rgb(255, 255, 255);
  // Per-state widget fills.
  const ImVec4 fill_inactive = rgb(230, 230, 230), fill_hovered = rgb(220, 220, 220), fill_active = rgb(165, 165, 165);
  // Hovered and active equal the selection colour, so a selected header does not change its fill
  // under the pointer.
  const ImVec4 weak_inactive = rgb(245, 247, 249), weak_hovered = rgb(228, 239, 250), weak_active = rgb(228, 239, 250);
  const ImVec4 weak_open = rgb(220, 220, 220);

  c[ImGuiCol_Text] = text;
  // The same grey as kSecondaryText.
  c[ImGuiCol_TextDisabled] = rgb(106, 115, 125);
  c[ImGuiCol_WindowBg] = window_fill;
  // Zero alpha lets the parent window's fill show through.
  c[ImGuiCol_ChildBg] = rgb(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = window_fill;
  c[ImGuiCol_Border] = frame;
  c[ImGuiCol_BorderShadow] = rgb(0, 0, 0, 0);
  // Text fields use the extreme background; checkboxes and sliders share the slot.
  c[ImGuiCol_FrameBg] = extreme;
  c[ImGuiCol_FrameBgHovered] = weak_hovered;
  c[ImGuiCol_FrameBgActive] = weak_active;
  c[ImGuiCol_TitleBg] = panel_fill;
  c[ImGuiCol_TitleBgActive] = selection;  // the top-most window is highlighted
  c[ImGuiCol_TitleBgCollapsed] = panel_fill;
  c[ImGuiCol_MenuBarBg] = panel_fill;
  c[ImGuiCol_ScrollbarBg] = faint;
  c[ImGuiCol_ScrollbarGrab] = fill_inactive;
  c[ImGuiCol_ScrollbarGrabHovered] = fill_hovered;
  c[ImGuiCol_ScrollbarGrabActive] = fill_active;
  c[ImGuiCol_CheckMark] = rgb(60, 60, 60);
  c[ImGuiCol_SliderGrab] = fill_active;
  c[ImGuiCol_SliderGrabActive] = accent;
  c[ImGuiCol_Button] = weak_inactive;
  c[ImGuiCol_ButtonHovered] = weak_hovered;
  c[ImGuiCol_ButtonActive] = weak_active;
  c[ImGuiCol_Header] = selection;
  c[ImGuiCol_HeaderHovered] = weak_hovered;
  c[ImGuiCol_HeaderActive] = weak_open;
  c[ImGuiCol_Separator] = frame;
  c[ImGuiCol_SeparatorHovered] = accent;
  c[ImGuiCol_SeparatorActive] = accent;
  c[ImGuiCol_ResizeGrip] = frame;
  c[ImGuiCol_ResizeGripHovered] = accent;
  c[ImGuiCol_ResizeGripActive] = accent;
  c[ImGuiCol_Tab] = weak_inactive;
  c[ImGuiCol_TabHovered] = weak_hovered;
  c[ImGuiCol_TabActive] = selection;
  c[ImGuiCol_TabUnfocused] = weak_inactive;
  c[ImGuiCol_TabUnfocusedActive] = selection;
  c[ImGuiCol_TableHeaderBg] = panel_fill;
  c[ImGuiCol_TableBorderStrong] = frame;
  c[ImGuiCol_TableBorderLight] = frame;
  // Transparent, so striped tables show the window's fill on one row and the faint fill on the
  // next.
  c[ImGuiCol_TableRowBg] = rgb(0, 0, 0, 0);
  c[ImGuiCol_TableRowBgAlt] = faint;
  c[ImGuiCol_TextSelectedBg] = selection;
  c[ImGuiCol_DragDropTarget] = accent;
  c[ImGuiCol_NavHighlight] = accent;

  // Strokes: every frame and window outline is 1.0 wide (frames around buttons on).
  style.WindowBorderSize = 1.0f;
  style.ChildBorderSize = 1.0f;
  style.PopupBorderSize = 1.0f;
  style.FrameBorderSize = 1.0f;
  style.TabBorderSize = 1.0f;

  // Corner radii.
  style.WindowRounding = 6.0f;
  style.PopupRounding = 6.0f;  // menus
  style.ChildRounding = 2.0f;  // non-interactive frames
  style.FrameRounding = 3.0f;
  style.GrabRounding = 3.0f;
  style.TabRounding = 3.0f;
  style.ScrollbarRounding = 3.0f;

  // Spacing; everything else keeps the toolkit's values.
  style.ItemSpacing = ImVec2(6.0f, 4.0f);
  style.FramePadding = ImVec2(8.0f, 4.0f);
  style.IndentSpacing = 16.0f;
}

void install_light_theme() {
  ImGuiStyle style = ImGui::GetStyle();
  apply_light_theme(style);
  ImGui::GetStyle() = style;
  // This flag belongs to the context's IO and not to its style, so apply_light_theme cannot set
  // it.
  ImGui::GetIO().ConfigInputTextCursorBlink = true;
}
