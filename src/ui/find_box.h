#pragma once
// The toolbar's find box for the active, ready tab: the find field, the
// previous and next result buttons, the match-case box and the result note.
// The field acts at once: Enter searches, or steps through the hits that
// answer the same text (Shift+Enter backwards).
#include "app/bar_states.h"

// `note_room` is the width the result note may take; a longer note is cut off.
void show_find_box(ToolbarState& state, DocumentTab& tab, float note_room);
// The find box's width without its result note, and the note's own width.
float find_box_width(const DocumentTab& tab, float& note_width);

// Enter in the find field: steps when the hits answer the field's trimmed
// text, otherwise starts a new search.
void find_field_enter(DocumentTab& tab, EngineClient& engine, bool backwards);

// "2 of 5", "\"word\" not found", or empty (also while a search runs).
std::string find_result_note(const DocumentTab& tab);
