/*
 * Checks the icon button's colours and its reaction to the mouse without opening a window, by
 * reading the vertex colours that the painters leave in an ImGui draw list. The fixture owns the
 * ImGui context, and its frame() runs one whole NewFrame-to-Render cycle around a single button,
 * noting what was painted and clicked. click() builds on it with three frames of made-up mouse
 * input. The noted background and tooltip describe the latest frame only, while actions pile up
 * over the whole test. The colour conversions are also tested alone, with no context.
 */
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "platform/fonts.h"
#include "ui/icons.h"

namespace {

// A toolkit context without a window and one button drawn per frame.
class IconButtonTest : public ::testing::Test {
 protected:
  IconButtonTest() {
    ImGui::CreateContext();
    // Without this ImGui would write its window layout to an ini file in the working directory.
    ImGui::GetIO().IniFilename = nullptr;
    // There is no platform backend to report a display size, so it is given by hand.
    ImGui::GetIO().DisplaySize = ImVec2(200, 200);
    build_fonts(1.0f);
  }
  ~IconButtonTest() override { ImGui::DestroyContext(); }

  IconResponse frame(bool enabled, bool selected) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(200, 200));
    ImGui::Begin("##buttons", nullptr, ImGuiWindowFlags_NoDecoration);
    const ImDrawList& list = *ImGui::GetWindowDrawList();
    // Begin() may already have painted the window's own background into this list, so the button's
    // vertices are counted from here.
    const int start = list.VtxBuffer.Size;
    IconResponse response = paint_icon_button(IconId::Open, "Open (Ctrl+O)", enabled, selected);
    if (response.clicked) actions.emplace_back(UiAction::Open);
    // The first shape painted: the background, or the picture without one.
    background = list.VtxBuffer.Size > start ? list.VtxBuffer[start].col : 0;
    ImGui::End();
    tooltip_shown = false;
    // ImGui keeps windows it has once created, so a tooltip from an earlier frame is still listed;
    // Active picks out those begun in this one.
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
      tooltip_shown |= window->Active && std::string(window->Name).starts_with("##Tooltip");
    ImGui::Render();
    return response;
  }
  // Press and release over the button, as a click.
  void click(bool enabled) {
    // The button starts after the window's padding, so the pointer lands 13 pixels inside it. It
    // stays there afterwards, and later frames are therefore hovered.
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    ImGui::GetIO().MousePos = ImVec2(13 + padding.x, 13 + padding.y);
    frame(enabled, false);
    ImGui::GetIO().MouseDown[0] = true;
    frame(enabled, false);
    ImGui::GetIO().MouseDown[0] = false;
    frame(enabled, false);
  }
  std::vector<UiAction> actions;
  ImU32 background = 0;
  bool tooltip_shown = false;
};

}  // namespace

TEST(IconColours, StraightAlphaUndoesThePremultiplying) {
  // Each channel is divided by alpha and rounded: 26 * 255 / 89 = 74.5 gives 74, and 32 * 255 / 89
  // = 91.7 gives 92. With alpha 0 there is nothing to divide by, and the result stays 0.
  EXPECT_EQ(straight_alpha(IM_COL32(26, 29, 32, 89)), IM_COL32(74, 83, 92, 89));
  EXPECT_EQ(straight_alpha(IM_COL32(37, 41, 46, 128)), IM_COL32(74, 82, 92, 128));
  EXPECT_EQ(straight_alpha(IM_COL32(1, 2, 3, 255)), IM_COL32(1, 2, 3, 255));
  EXPECT_EQ(straight_alpha(IM_COL32(0, 0, 0, 0)), IM_COL32(0, 0, 0, 0));
}

TEST(IconColours, DimmedIsThirtyFivePercentRounded) {
  // The dimmed values are premultiplied: 74 * 0.35 = 25.9 gives 26, and alpha 255 * 0.35 = 89.25
  // gives 89. The channel 230 lands on 80.5 and goes up to 81.
  const std::vector<std::pair<std::array<int, 3>, ImU32>> cases = {
      {{74, 82, 92}, IM_COL32(26, 29, 32, 89)},     {{31, 111, 198}, IM_COL32(11, 39, 69, 89)},
      {{200, 146, 16}, IM_COL32(70, 51, 6, 89)},    {{242, 193, 46}, IM_COL32(85, 68, 16, 89)},
      {{230, 241, 252}, IM_COL32(81, 84, 88, 89)},  {{255, 255, 255}, IM_COL32(89, 89, 89, 89)},
  };
  for (const auto& [rgb, dimmed] : cases) {
    EXPECT_EQ(icon_colour(rgb[0], rgb[1], rgb[2], false), dimmed) << rgb[0];
    EXPECT_EQ(icon_colour(rgb[0], rgb[1], rgb[2], true), IM_COL32(rgb[0], rgb[1], rgb[2], 255));
  }
}

TEST_F(IconButtonTest, APageGlyphStaysWhiteWhenDisabled) {
  ImGui::NewFrame();
  ImGui::Begin("##glyph");
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const int start = list.VtxBuffer.Size;
  paint_page_glyph(list, ImVec2(20, 20), ImVec2(30, 34), false);
  ASSERT_GT(list.VtxBuffer.Size, start);
  EXPECT_EQ(list.VtxBuffer[start].col, IM_COL32(255, 255, 255, 255));
  // Only the white page is checked by position; the outline and the lines may be at any later
  // vertex.
  bool dimmed_outline = false, dimmed_lines = false;
  for (int i = start; i < list.VtxBuffer.Size; ++i) {
    // Premultiplied 26, 29, 32, 89 and 13, 15, 16, 45, as the painter blends them.
    dimmed_outline |= list.VtxBuffer[i].col == straight_alpha(IM_COL32(26, 29, 32, 89));
    dimmed_lines |= list.VtxBuffer[i].col == straight_alpha(IM_COL32(13, 15, 16, 45));
  }
  EXPECT_TRUE(dimmed_outline);
  EXPECT_TRUE(dimmed_lines);
  ImGui::End();
  ImGui::Render();
}

TEST_F(IconButtonTest, ADisabledButtonShowsItsTooltipButNoHoverAndTakesNoClick) {
  click(false);
  EXPECT_TRUE(actions.empty());
  // The pointer still rests on the button after click(), so this frame tests hovering with no
  // mouse button down.
  frame(false, false);
  EXPECT_TRUE(tooltip_shown);
  EXPECT_NE(background, IM_COL32(232, 240, 250, 255));

  click(true);
  EXPECT_EQ(actions, std::vector<UiAction>{UiAction::Open});
  frame(true, false);
  EXPECT_EQ(background, IM_COL32(232, 240, 250, 255));  // hovered
  frame(true, true);
  EXPECT_EQ(background, IM_COL32(228, 239, 250, 255));  // selected wins over hovered
  frame(false, true);
  EXPECT_EQ(background, IM_COL32(228, 239, 250, 255));  // and stays when disabled
}
