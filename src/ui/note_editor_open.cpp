/*
 * Turns a page and annotation index into a filled NoteEditor in app.note_editor. Without an active
 * tab or a matching record it returns early and leaves the current editor as it was.
 */
#include "ui/note_editor_open.h"

void open_note_editor(AppState& app, std::uint16_t page, std::uint64_t annot_index) {
  DocumentTab* tab = app.active();
  if (tab == nullptr) return;
  const MarkRecord* note = nullptr;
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
  editor.initial_text = editor.text;
  editor.author = note->author;
  editor.doc = tab->doc_id;
  editor.page = page;
  // Built aside and assigned whole, so no field of an earlier edit carries over.
  app.note_editor = std::move(editor);
}
