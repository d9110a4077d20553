/*
 * Installs the light theme into a fresh ImGui context and reads the result back through the global
 * style. Listed colours and metrics must match exactly, while one metric the theme leaves alone
 * must still equal that of a default-constructed ImGuiStyle.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include "support/app_harness.h"
#include "ui/theme.h"

using testing_support::ImGuiScope;

namespace {
ImVec4 rgb(int r, int g, int b) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }
// Compares floats without a tolerance, so the theme has to arrive at the same value as r / 255.0f;
// 31 gives about 0.1216. Alpha counts too: a translucent colour fails.
bool same_colour(const ImVec4& a, const ImVec4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
}  // namespace

TEST(Theme, ReplacesTheToolkitStyle) {
  ImGuiScope imgui;
  install_light_theme();
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_TRUE(same_colour(style.Colors[ImGuiCol_Text], rgb(31, 35, 40)));
  EXPECT_TRUE(same_colour(style.Colors[ImGuiCol_WindowBg], rgb(255, 255, 255)));
  EXPECT_TRUE(same_colour(style.Colors[ImGuiCol_MenuBarBg], rgb(244, 246, 248)));
  EXPECT_TRUE(same_colour(style.Colors[ImGuiCol_Border], rgb(208, 215, 222)));
  EXPECT_TRUE(same_colour(style.Colors[ImGuiCol_Button], rgb(245, 247, 249)));
  EXPECT_TRUE(same_colour(style.Colors[ImGuiCol_ButtonHovered], rgb(228, 239, 250)));
  EXPECT_TRUE(same_colour(style.Colors[ImGuiCol_TextSelectedBg], rgb(228, 239, 250)));
  EXPECT_EQ(style.ItemSpacing.x, 6.0f);
  EXPECT_EQ(style.ItemSpacing.y, 4.0f);
  EXPECT_EQ(style.FramePadding.x, 8.0f);
  EXPECT_EQ(style.FramePadding.y, 4.0f);
  EXPECT_EQ(style.IndentSpacing, 16.0f);
  EXPECT_EQ(style.WindowRounding, 6.0f);
  EXPECT_EQ(style.PopupRounding, 6.0f);
  EXPECT_EQ(style.FrameRounding, 3.0f);
  EXPECT_EQ(style.FrameBorderSize, 1.0f);
  EXPECT_EQ(style.ItemInnerSpacing.x, ImGuiStyle().ItemInnerSpacing.x);  // untouched spacing stays
}
