#pragma once
// The text selection of a tab: caret positions and words from the page's
// characters, the selected lines as rectangles, their text, and marking them.
// Positions lie between characters: position p is before character p.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"

// The position nearest a PDF point: the closest character with a box (the
// vertical distance counts four times), after it when the point lies right
// of its middle. None when no character has a box.
std::optional<std::uint64_t> caret_index(const std::vector<PageChar>& chars, float x, float y);
// The character with a box nearest the point, by the caret's distance.
std::optional<std::uint64_t> nearest_char(const std::vector<PageChar>& chars, float x, float y);
// The word around character i: Unicode letters, digits and underscores; a
// character of no word stands alone.
std::pair<std::uint64_t, std::uint64_t> word_range(const std::vector<PageChar>& chars, std::uint64_t i);
// The boxes of characters start … end − 1, one rectangle per run on a line.
std::vector<Rect> selection_rects(const std::vector<PageChar>& chars, std::uint64_t start, std::uint64_t end);

// The text of the tab's selection; none without one, when it is empty or
// before its page's characters arrived.
std::optional<std::string> selection_text(const DocumentTab& tab);
// Marks the active tab's selection with a highlight, underline or strikeout;
// without a colour the kind's own. A highlight's colour is remembered.
void add_mark_from_selection(AppState& app, MarkKind kind, std::optional<std::array<std::uint8_t, 3>> colour);

// The pointer on a page with the select tool, in PDF points of that page.
// A drag from `origin` that reached `point`: a new selection.
void start_selection_drag(DocumentTab& tab, std::uint16_t page, float origin_x, float origin_y, float x, float y);
// The drag goes on: the selection on this page follows the point.
void continue_selection_drag(DocumentTab& tab, std::uint16_t page, float x, float y);
// A double click: selects the word under the nearest character.
void select_word_at(DocumentTab& tab, std::uint16_t page, float x, float y);
