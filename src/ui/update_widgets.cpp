/*
 * Draws strong text and a spinner row by pushing a face and colour, drawing, and popping them
 * again, so the caller's style is left as it was. The bold face is optional: without it the
 * current font stays and only the colour changes.
 */
#include "ui/update_widgets.h"

#include <imgui_internal.h>

#include "app/dispatch.h"
#include "platform/browser.h"
#include "platform/fonts.h"
#include "ui/spinner.h"

void open_download_page() { open_in_browser(kProductPage); }

bool strong_button(const std::string& label, bool enabled) {
  if (ui_fonts().bold) ImGui::PushFont(ui_fonts().bold);
  ImGui::PushStyleColor(ImGuiCol_Text, kStrongText);
  if (!enabled) ImGui::BeginDisabled();
  const bool clicked = ImGui::Button(label.c_str());
  if (!enabled) ImGui::EndDisabled();
  ImGui::PopStyleColor();
  // Must test the same condition as the push above, or the font stack would end up unbalanced.
  if (ui_fonts().bold) ImGui::PopFont();
  return clicked && enabled;
}

void strong_label(const std::string& text) {
  if (ui_fonts().bold) ImGui::PushFont(ui_fonts().bold);
  ImGui::PushStyleColor(ImGuiCol_Text, kStrongText);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopStyleColor();
  if (ui_fonts().bold) ImGui::PopFont();
}

void spinner_row(const std::string& text) {
  const float size = ImGui::GetTextLineHeight();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float pad = ImGui::GetStyle().FramePadding.y;
  // The centre matches the text beside it, which is lowered by the frame padding: with a line of
  // 20 and padding 3 it lies 10 right of and 13 below the origin.
  const ImVec2 centre(origin.x + size / 2, origin.y + pad + size / 2);
  draw_spinner(*ImGui::GetWindowDrawList(), centre,
               SpinnerLook{size * 0.4f, size * 0.12f, ImGui::GetColorU32(ImGuiCol_Text)});
  // The spinner is painted without moving the cursor, so this reserves its box, as tall as a
  // framed widget.
  ImGui::Dummy(ImVec2(size, size + 2 * pad));
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text.c_str());
}
