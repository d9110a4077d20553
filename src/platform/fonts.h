#pragma once
// The interface fonts: Noto Sans Regular and Bold, rasterised by FreeType at
// each size the program uses times the pixels per point, so text is crisp on
// scaled screens. ImGui then draws them at their size in points.
#include <imgui.h>

inline constexpr float kDefaultFontSize = 15.0f;
inline constexpr float kTitleFontSize = 26.0f;

struct UiFonts {
  ImFont* regular = nullptr;  // the default font
  ImFont* bold = nullptr;     // default size, bold
  ImFont* title = nullptr;    // the start page title: kTitleFontSize, bold
};

// Adds the fonts to the current context's atlas and sets the global scale.
// Works without a renderer (the atlas is built on the CPU).
void build_fonts(float pixels_per_point);
const UiFonts& ui_fonts();
