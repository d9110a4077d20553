#pragma once
// The note editor: opening it on a new or an existing note, and what its
// buttons do (Save sends the new note or the changed text, Delete removes an
// existing note, Cancel sends nothing; each closes the editor).
#include <cstdint>
#include <optional>
#include <string>

#include "app/app_state.h"

enum class NoteEditorChoice { None, Save, Delete, Cancel };

// The text Save would send: the editor's text without white space at its ends.
std::string note_text_to_save(const NoteEditor& editor);
// Applies the choice made in the editor's window this frame.
void finish_note_editor(AppState& app, NoteEditorChoice choice);

// Opens the editor for a new note of the active tab at a PDF point of the page.
void open_new_note_editor(AppState& app, std::uint16_t page, float x, float y);
// Finds the note in the page's marks, else in the whole document's list, and
// opens the editor on it; nothing when neither holds it.
void open_note_editor(AppState& app, std::uint16_t page, std::uint64_t annot_index);

// The author of a new note: the user-name variable (USERNAME, else USER)
// when it is valid UTF-8; an empty one is the empty author.
std::optional<std::string> new_note_author();
