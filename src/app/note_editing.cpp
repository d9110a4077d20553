/*
 * Opens the note editor and turns its closing choice into at most one engine command. The editor
 * is a single NoteEditor value in the app state: opening replaces whatever was there, and
 * finish_note_editor takes it out again. The document id is copied at opening, so the command goes
 * to that document even when another tab is active by then.
 */
#include "app/note_editing.h"

#include "platform/user_name.h"
#include "utf8.h"

std::string note_text_to_save(const NoteEditor& editor) { return trim_unicode_space(editor.text); }

void finish_note_editor(AppState& app, NoteEditorChoice choice) {
  if (choice == NoteEditorChoice::None || !app.note_editor.is_open()) return;
  // Taken out and reset before the choice is looked at, so every choice but None closes the
  // editor, even one that sends nothing, such as Delete on a new note.
  NoteEditor editor = std::move(app.note_editor);
  app.note_editor = NoteEditor{};
  const bool existing = editor.target == NoteEditor::Target::Existing;
  if (choice == NoteEditorChoice::Save) {
    std::string text = note_text_to_save(editor);
    // Only open_new_note_editor sets a position, so it tells adding from editing. A new note is
    // sent even when its text is empty.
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

std::optional<std::string> new_note_author() {
  std::optional<std::string> name = user_name_variable();
  if (!name || !is_valid_utf8(*name)) return std::nullopt;
  return name;
}

void open_new_note_editor(AppState& app, std::uint16_t page, float x, float y) {
  DocumentTab* tab = app.active();
  if (tab == nullptr) return;
  NoteEditor editor;
  editor.target = NoteEditor::Target::New;
  editor.author = new_note_author();
  editor.doc = tab->doc_id;
  editor.position = std::pair(x, y);
  editor.page = page;
  app.note_editor = std::move(editor);
}

void open_note_editor(AppState& app, std::uint16_t page, std::uint64_t annot_index) {
  DocumentTab* tab = app.active();
  if (tab == nullptr) return;
  const MarkRecord* note = nullptr;
  // An index match is not enough here: the page's list holds other kinds of mark too, so the kind
  // must be Note.
  if (const auto marks = tab->page_marks.find(page); marks != tab->page_marks.end()) {
    for (const MarkRecord& mark : marks->second) {
      if (mark.annot_index == annot_index && mark.kind == MarkKind::Note) {
        note = &mark;
        break;
      }
    }
  }
  if (note == nullptr) {
    for (const DocumentMark& entry : tab->all_marks) {
      if (entry.page == page && entry.mark.annot_index == annot_index) {
        note = &entry.mark;
        break;
      }
    }
  }
  if (note == nullptr) return;
  NoteEditor editor;
  editor.target = NoteEditor::Target::Existing;
  editor.existing_index = annot_index;
  editor.text = note->contents.value_or("");
  // Kept beside the text being edited, so that Save can tell whether anything changed.
  editor.initial_text = editor.text;
  editor.author = note->author;
  editor.doc = tab->doc_id;
  editor.page = page;
  app.note_editor = std::move(editor);
}
