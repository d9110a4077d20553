#pragma once
// The text selection of a tab: its text and marking it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/app_state.h"

// The text of the tab's selection; none without one.
std::optional<std::string> selection_text(const DocumentTab& tab);
// Marks the active tab's selection with a highlight, underline or strikeout;
// without a colour the kind's own.
void add_mark_from_selection(AppState& app, MarkKind kind, std::optional<std::array<std::uint8_t, 3>> colour);
