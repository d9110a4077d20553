#pragma once
// The fixed light theme, so the look does not follow the desktop's dark mode.
#include <imgui.h>

// Colours of the theme that Dear ImGui's style has no slot for; the widgets
// that need them draw with these.
inline constexpr ImU32 theme_rgb(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }
inline constexpr ImU32 kHyperlinkColour = theme_rgb(27, 110, 194);
inline constexpr ImU32 kWarningColour = theme_rgb(255, 100, 0);
inline constexpr ImU32 kErrorColour = theme_rgb(255, 0, 0);
inline constexpr ImU32 kCodeBackground = theme_rgb(230, 230, 230);
inline constexpr ImU32 kFaintBackground = theme_rgb(247, 249, 251);
inline constexpr ImU32 kPanelFill = theme_rgb(244, 246, 248);
inline constexpr ImU32 kSelectionStroke = theme_rgb(27, 110, 194);
inline constexpr ImU32 kSecondaryText = theme_rgb(106, 115, 125);  // hints, notes, grid labels, headers

// Replaces the style's colours, strokes, roundings and spacing with the theme.
void apply_light_theme(ImGuiStyle& style);

// Installs the theme on the current Dear ImGui context (style and the text
// cursor's blinking).
void install_light_theme();
