#pragma once
// The note editor's window: a header, the note's text field and its buttons.
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/note_editing.h"

// The header line: "Page N", with " · author" when the note has one.
std::string note_editor_header(std::uint16_t page, const std::optional<std::string>& author);

// The window body; `text` is edited in place. Returns the button chosen.
NoteEditorChoice show_note_editor(std::uint16_t page, NoteEditor::Target target, std::string& text,
                                  const std::optional<std::string>& author);
// The button row.
NoteEditorChoice show_note_editor_buttons(NoteEditor::Target target, const std::string& text);

// Draws the editor while it is open and applies its choice in the same frame.
void show_note_editor_window(AppState& app);
