#pragma once
// Two columns of grey labels and their values, as the properties and About
// windows show them.
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>

inline constexpr ImU32 kLabelGrey = IM_COL32(106, 115, 125, 255);

struct GridRow {
  std::string label;
  std::string value;
  std::function<void()> draw_value = {};  // instead of the plain value text
};

void show_label_grid(const std::vector<GridRow>& rows, float column_gap, float row_gap);
