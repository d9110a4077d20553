#pragma once
// The interface fonts: Noto Sans Regular and Bold, rasterised by FreeType at
// the default and the title size times the pixels per point, so text is
// crisp on scaled screens. ImGui then draws them at their size in points;
// smaller texts are the default size scaled down.
//
// The atlas holds the fixed glyph set (platform/glyph_set.h) and the
// characters that shown texts requested; those the embedded faces lack come
// from installed faces that fontconfig picks. Requested characters go into the
// default-size faces (regular and bold); the title face holds the fixed set.
// Scripts are drawn glyph by glyph, left to right: no shaping and no
// right-to-left ordering (the toolkit has neither).
#include <imgui.h>

inline constexpr float kDefaultFontSize = 15.0f;
inline constexpr float kTitleFontSize = 26.0f;

struct UiFonts {
  ImFont* regular = nullptr;  // the default font
  ImFont* bold = nullptr;     // default size, bold
  ImFont* title = nullptr;    // the start page title: kTitleFontSize, bold
};

// Builds the atlas of the current context and sets the global scale; the
// glyph requests start again from the fixed set. Once per context, before
// its first frame. Works without a renderer (the atlas is built on the CPU).
void build_fonts(float pixels_per_point);
const UiFonts& ui_fonts();

// Between frames (before ImGui::NewFrame): rebuilds the atlas when requests
// brought characters it lacks, and clears its texture id so the renderer
// uploads it again. Inside a frame it does nothing: the frame's draw lists
// point into the atlas. True when it rebuilt.
bool refresh_fonts();
// Requests wait for the next refresh.
bool fonts_outdated();
