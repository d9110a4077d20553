/*
 * Shows the active tab's document view and turns the page action it may return into engine
 * commands, clipboard text or changes to the application state. The action is carried out right
 * after the view is drawn, without passing through pending_actions. Handlers that use the tab
 * fetch it again through app.active() and check it, so carry_out_page_action does not rely on the
 * check in show_document_case.
 */
#include "ui/document_case.h"

#include "app/paths.h"
#include "app/replies.h"
#include "app/selection.h"
#include "platform/user_name.h"
#include "text.h"
#include "ui/frame_context.h"
#include "ui/note_editor_open.h"
#include "ui/page_layout.h"

namespace {

constexpr Text kSelectedText{"Selected text", "Teks pilihan"};

// Joins several lambdas into one callable, so std::visit picks the handler by the alternative's
// type; an alternative that no handler accepts does not compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

std::optional<std::string> new_note_author() {
  std::optional<std::string> name = user_name_variable();
  if (!name || !is_valid_utf8(*name)) return std::nullopt;
  return name;
}

void show_document_case(AppState& app, WindowFrame& frame) {
  DocumentTab* tab = app.active();
  if (tab == nullptr || !tab->load_state.is_ready()) return;
  std::optional<PageAction> action = show_document_view(app.engine, *tab, app.tool, frame.cursor);
  FrameContext ui(frame);
  if (action) carry_out_page_action(app, ui, std::move(*action));
}

// Taken by value so that a handler can move parts out, as FieldChange does with its edit.
// CopyPageText uses the document id carried in the action, while RemoveMark, AddNoteAt and
// FieldChange use the active tab's.
void carry_out_page_action(AppState& app, UiContext& ui, PageAction action) {
  std::visit(
      Overloaded{
          [&](PageAction::CopyPageText& a) { app.engine.send_engine_command(cmd::PageText{a.page, a.doc}); },
          [&](PageAction::CopySelectedText& a) { copy_text_with_status(app, ui, a.text, kSelectedText.str()); },
          [&](PageAction::AddMark& a) { add_mark_from_selection(app, a.kind, a.colour); },
          [&](PageAction::RemoveMark& a) {
            if (DocumentTab* tab = app.active())
              app.engine.send_engine_command(cmd::DeleteMark{a.page, tab->doc_id, a.annot_index});
          },
          [&](PageAction::AddNoteAt& a) {
            DocumentTab* tab = app.active();
            if (tab == nullptr) return;
            // Filled as a local and moved in whole; nothing is sent to the engine at this point.
            NoteEditor editor;
            editor.target = NoteEditor::Target::New;
            editor.author = new_note_author();
            editor.doc = tab->doc_id;
            editor.position = std::pair(a.x, a.y);
            editor.page = a.page;
            app.note_editor = std::move(editor);
          },
          [&](PageAction::OpenNote& a) { open_note_editor(app, a.page, a.annot_index); },
          [&](PageAction::FieldChange& a) {
            DocumentTab* tab = app.active();
            if (tab == nullptr) return;
            // Set before sending, so a second click waits for the reply.
            tab->field_change_pending = true;
            app.engine.send_engine_command(cmd::SetFormField{a.page, tab->doc_id, a.annot_index, std::move(a.edit)});
          },
      },
      action.kind);
}
