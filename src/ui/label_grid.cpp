#include "ui/label_grid.h"

#include <algorithm>

void show_label_grid(const std::vector<GridRow>& rows, float column_gap, float row_gap) {
  float label_width = 0;
  for (const GridRow& row : rows) label_width = std::max(label_width, ImGui::CalcTextSize(row.label.c_str()).x);
  const float left = ImGui::GetCursorPosX();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, row_gap));
  for (const GridRow& row : rows) {
    ImGui::PushStyleColor(ImGuiCol_Text, kLabelGrey);
    ImGui::TextUnformatted(row.label.c_str());
    ImGui::PopStyleColor();
    ImGui::SameLine(left + label_width + column_gap, 0);
    if (row.draw_value) {
      row.draw_value();
    } else {
      ImGui::TextUnformatted(row.value.c_str());
    }
  }
  ImGui::PopStyleVar();
}
