/*
 * Turns a pending close into a question each frame and later carries out the answer. The concerned
 * tabs are worked out afresh from their dirty flags both times, so the question follows saves and
 * closes made meanwhile. Documents are tracked by id because tab positions shift as tabs close.
 */
#include "app/close_questions.h"

#include <algorithm>

namespace {

constexpr Text kOneDocument{
    "{} has highlights or other marks that are not saved yet. Save them into the PDF?",
    "{} punya stabilo atau tanda lain yang belum disimpan. Simpan ke dalam PDF?"};
// Closing all or exiting always counts, even for a single document.
constexpr Text kDocuments{
    "{} documents have highlights or other marks that are not saved yet. Save them into the PDFs?",
    "{} dokumen punya stabilo atau tanda lain yang belum disimpan. Simpan ke dalam PDF-nya?"};

// Does nothing for an id without a tab, and stops after closing one because the positions have
// changed by then.
void close_doc(AppState& app, DocId doc) {
  for (std::uint64_t i = 0; i < app.tabs.size(); ++i) {
    if (app.tabs[i].doc_id == doc) {
      app.close_tab(i);
      return;
    }
  }
}

}  // namespace

std::vector<DocId> concerned_documents(const AppState& app, const PendingClose& close) {
  std::vector<DocId> docs;
  for (const DocumentTab& tab : app.tabs) {
    if (!tab.dirty) continue;
    if (close.kind == PendingClose::Kind::CloseTab && tab.doc_id != close.doc) continue;
    docs.push_back(tab.doc_id);
    if (close.kind == PendingClose::Kind::CloseTab) break;
  }
  return docs;
}

std::optional<std::string> unsaved_marks_question(AppState& app) {
  if (!app.pending_close) return std::nullopt;
  const PendingClose close = *app.pending_close;
  const std::vector<DocId> docs = concerned_documents(app, close);
  // Past this check docs[0] exists, and its id was just read from an open tab, so the lookup below
  // finds one.
  if (docs.empty()) {
    app.pending_close.reset();
    return std::nullopt;
  }
  if (close.kind == PendingClose::Kind::CloseTab) return format_text(kOneDocument, app.find_tab(docs[0])->title);
  return format_text(kDocuments, docs.size());
}

void finish_unsaved_marks(AppState& app, UiContext& ui, UnsavedMarksChoice choice) {
  if (choice == UnsavedMarksChoice::None || !app.pending_close) return;
  // Copied before the reset, since the answer still needs the kind and the document.
  const PendingClose close = *app.pending_close;
  app.pending_close.reset();
  using Kind = PendingClose::Kind;
  switch (choice) {
    case UnsavedMarksChoice::None:
    case UnsavedMarksChoice::Cancel:
      break;
    case UnsavedMarksChoice::Save: {
      const std::vector<DocId> docs = concerned_documents(app, close);
      if (close.kind == Kind::CloseAll) {
        // The ids of the unchanged tabs are gathered first, as closing tabs inside a loop over
        // them would disturb it. With three tabs and one dirty, two close now and the third after
        // its save.
        std::vector<DocId> clean;
        for (const DocumentTab& tab : app.tabs)
          if (!tab.dirty) clean.push_back(tab.doc_id);
        for (DocId doc : clean) close_doc(app, doc);
      }
      app.exit_after_saves = close.kind == Kind::Exit;
      // The tabs close, or the window does, as their saves succeed.
      for (DocId doc : docs) {
        // On exit the tabs stay open and exit_after_saves does the waiting. The flag is set before
        // the save is started, so it is in place whenever the save finishes.
        if (DocumentTab* tab = app.find_tab(doc)) tab->close_after_save = close.kind != Kind::Exit;
        app.save_document(doc);
      }
      break;
    }
    case UnsavedMarksChoice::DontSave:
      // Nothing is saved here: the tabs close directly, dirty or not.
      if (close.kind == Kind::CloseTab) {
        close_doc(app, close.doc);
      } else if (close.kind == Kind::CloseAll) {
        while (!app.tabs.empty()) app.close_tab(0);
      } else {
        // The next close request then goes through without asking.
        app.exit_confirmed = true;
        ui.close_window();
      }
      break;
  }
}
