#pragma once
// What the note editor's buttons do: Save sends the new note or the changed
// text, Delete removes an existing note, Cancel sends nothing. Each closes
// the editor.
#include "app/app_state.h"

enum class NoteEditorChoice { None, Save, Delete, Cancel };

// The text Save would send: the editor's text without white space at its ends.
std::string note_text_to_save(const NoteEditor& editor);
// Applies the choice made in the editor's window this frame.
void finish_note_editor(AppState& app, NoteEditorChoice choice);
