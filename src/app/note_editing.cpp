/*
 * Takes the editor's state out of the app and closes the editor before acting on the choice. A
 * stored position marks a new note and leads to AddNote; an existing target leads to EditNote or
 * DeleteMark by its index.
 */
#include "app/note_editing.h"

#include "utf8.h"

std::string note_text_to_save(const NoteEditor& editor) { return trim_unicode_space(editor.text); }

void finish_note_editor(AppState& app, NoteEditorChoice choice) {
  if (choice == NoteEditorChoice::None || !app.note_editor.is_open()) return;
  NoteEditor editor = std::move(app.note_editor);
  // A moved-from editor need not read as closed, so a fresh one is put in its place.
  app.note_editor = NoteEditor{};
  const bool existing = editor.target == NoteEditor::Target::Existing;
  if (choice == NoteEditorChoice::Save) {
    std::string text = note_text_to_save(editor);
    if (editor.position) {
      app.engine.send_engine_command(
          cmd::AddNote{editor.page, editor.position->first, editor.position->second, editor.doc, std::move(text)});
    } else if (existing && text != trim_unicode_space(editor.initial_text)) {
      // Blanks added around the old text change nothing worth saving.
      app.engine.send_engine_command(cmd::EditNote{editor.page, editor.doc, editor.existing_index, std::move(text)});
    }
  } else if (choice == NoteEditorChoice::Delete && existing) {
    app.engine.send_engine_command(cmd::DeleteMark{editor.page, editor.doc, editor.existing_index});
  }
}
