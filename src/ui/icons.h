#pragma once
// The toolbar's and status bar's icon buttons: 26 × 26 point squares whose
// pictures are painted with the toolkit's vector painter, so they stay crisp
// at every desktop scale. A disabled button shows its picture dimmed, senses
// hovering only (for its tooltip) and can never be clicked.
#include <cstdint>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/app_state.h"

enum class IconId : std::uint8_t {
  Open = 0,
  SaveCopy = 1,
  Print = 2,
  Back = 3,
  Forward = 4,
  HandTool = 5,
  SelectText = 6,
  Snapshot = 7,
  AddNote = 8,
  ZoomIn = 9,
  ZoomOut = 10,
  FitWidth = 11,
  FitPage = 12,
  ActualSize = 13,
  RotateLeft = 14,
  RotateRight = 15,
  FirstPage = 16,
  Previous = 17,
  Next = 18,
  LastPage = 19,
  SidePanelToggle = 20,
  FullScreen = 21,
  DocumentProperties = 22,
  SinglePage = 23,
  Continuous = 24,
  Facing = 25,
  ContinuousFacing = 26,
};
inline constexpr int kIconCount = 27;
inline constexpr float kIconButtonSize = 26.0f;

// What the toolkit reported for one button in this frame.
struct IconResponse {
  bool clicked = false;  // a primary click, or activation from the keyboard
  bool hovered = false;
  ImVec2 min, max;       // the button's rectangle in screen points
};

// Allocates and paints one button at the layout's cursor.
IconResponse paint_icon_button(IconId icon, std::string_view tooltip, bool enabled, bool selected);
// The same, appending the action on a click.
void icon_button(std::vector<UiAction>& actions, IconId icon, std::string_view tooltip, bool enabled,
                 UiAction action);
void icon_toggle_button(std::vector<UiAction>& actions, IconId icon, std::string_view tooltip, bool enabled,
                        bool selected, UiAction action);
// The same, with the chord that does the action after the label in the
// tooltip ("Print (Ctrl+P)").
void shortcut_button(std::vector<UiAction>& actions, IconId icon, std::string_view label, bool enabled,
                     bool selected, UiAction action);

// The picture alone, into the 18 × 18 point box at `box_min`.
void paint_icon(ImDrawList& painter, IconId icon, ImVec2 box_min, bool enabled);
// The page symbol shared by several pictures: a white sheet with two lines.
void paint_page_glyph(ImDrawList& painter, ImVec2 min, ImVec2 max, bool enabled);

// A picture colour with premultiplied alpha: every component dimmed to 35 %
// when disabled.
ImU32 icon_colour(int r, int g, int b, bool enabled);
// The same colour for the toolkit's painter, which blends straight alpha.
ImU32 straight_alpha(ImU32 premultiplied);
