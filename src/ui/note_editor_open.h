#pragma once
// Opening the note editor for an existing note of the active tab.
#include <cstdint>

#include "app/app_state.h"

// Finds the note in the page's marks, else in the whole document's list, and
// opens the editor on it; nothing when neither holds it.
void open_note_editor(AppState& app, std::uint16_t page, std::uint64_t annot_index);
