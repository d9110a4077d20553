#pragma once
// Small pieces the update banner and the Updates window share.
#include <string>

#include <imgui.h>

#include "text.h"

inline constexpr ImU32 kStrongText = IM_COL32(0, 0, 0, 255);
inline constexpr ImU32 kUpdateSecondaryText = IM_COL32(106, 115, 125, 255);

// The product's web page, where a portable copy finds the new version.
void open_download_page();

// A button whose text is strong (bold, in the strong colour).
bool strong_button(const std::string& label, bool enabled = true);
// A label in the strong face and colour.
void strong_label(const std::string& text);

// A spinner of the current line's height, then the text, in one row.
void spinner_row(const std::string& text);
