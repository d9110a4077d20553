/*
 * Turns one action reported by the view into its effect, by visiting the variant with one lambda
 * per alternative. Each lambda sends an engine command or hands over to the note, selection,
 * snapshot or reply code. Removing a mark, changing a field and copying a snapshot use the tab
 * active at that moment and do nothing without one; the page text request carries its own document
 * id.
 */
#include "app/page_actions.h"

#include "app/note_editing.h"
#include "app/replies.h"
#include "app/selection.h"
#include "app/snapshot.h"
#include "text.h"

namespace {

constexpr Text kSelectedText{"Selected text", "Teks pilihan"};

// Joins the lambdas into one callable by inheriting all their call operators, so the alternative's
// type picks the lambda. A new alternative needs a lambda here too.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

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
          [&](PageAction::AddNoteAt& a) { open_new_note_editor(app, a.page, a.x, a.y); },
          [&](PageAction::OpenNote& a) { open_note_editor(app, a.page, a.annot_index); },
          [&](PageAction::FieldChange& a) {
            DocumentTab* tab = app.active();
            if (tab == nullptr) return;
            // Set before sending, so a second click waits for the reply.
            tab->field_change_pending = true;
            app.engine.send_engine_command(cmd::SetFormField{a.page, tab->doc_id, a.annot_index, std::move(a.edit)});
          },
          [&](PageAction::CopySnapshot&) {
            if (DocumentTab* tab = app.active()) copy_snapshot_area(*tab, app.engine);
          },
      },
      action.kind);
}
