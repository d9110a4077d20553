// One dispatcher per UiAction code. Codes that need an active tab do nothing
// without one; codes that need a ready document do nothing while it loads.
#include "app/dispatch.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/navigation.h"
#include "app/paths.h"
#include "app/printing.h"
#include "app/recent_files.h"
#include "app/replies.h"
#include "app/selection.h"
#include "app/settings.h"
#include "app/snapshot.h"
#include "app/startup.h"
#include "platform/browser.h"
#include "app/file_filter.h"

namespace {

constexpr Text kOpenTitle{"Open PDF", "Buka PDF"};
constexpr Text kSaveCopyTitle{"Save a copy as", "Simpan salinan sebagai"};
constexpr Text kCancelling{"Cancelling printing…", "Membatalkan pencetakan…"};
constexpr Text kGone{"{} no longer exists.", "{} sudah tidak ada."};
constexpr Text kNoChanges{
    "No changes to save. To save under another name: Save a copy (Ctrl+Shift+S).",
    "Tidak ada perubahan untuk disimpan. Untuk menyimpan dengan nama lain: Simpan salinan (Ctrl+Shift+S)."};
constexpr Text kNothingToUndo{"Nothing to undo.", "Tidak ada yang bisa dibatalkan."};
constexpr Text kSelectedText{"Selected text", "Teks pilihan"};
constexpr Text kNoUpdater{"Update checks are switched off (QUILLORA_NO_UPDATE is set).",
                          "Pemeriksaan pembaruan dimatikan (QUILLORA_NO_UPDATE diatur)."};

// The folder part of a path; none when it has none.
std::optional<std::string> parent_folder(const std::string& path) {
  // The last slash splits the path: "/a/b.pdf" gives "/a" and "b.pdf" gives none. For "/b.pdf" the
  // slash is at 0, where substr would give an empty string, so the root is returned instead.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Pages one step covers: two in the facing layouts.
std::uint16_t page_step(const DocumentTab& tab) {
  return tab.layout == PageLayout::Facing || tab.layout == PageLayout::ContinuousFacing ? 2 : 1;
}

// Zero-based index of the last page. A document with no pages gives 0, since a count of zero less
// one would not be a page index.
std::uint16_t last_page(const DocumentTab& tab) {
  return tab.page_count() == 0 ? 0 : static_cast<std::uint16_t>(tab.page_count() - 1);
}

// Bundles the three references so that the handlers need no parameters. It owns nothing and must
// not outlive the dispatch_action call that makes it.
struct Dispatch {
  AppState& app;
  UiContext& ui;
  const UiAction& action;

  DocumentTab* tab() { return app.active(); }
  DocumentTab* ready_tab() {
    DocumentTab* t = app.active();
    return t != nullptr && t->load_state.is_ready() ? t : nullptr;
  }

  void open() {
    std::optional<std::string> start;
    if (!app.recent_files.empty()) start = parent_folder(app.recent_files.front());
    for (std::string& path : choose_files_to_open(add_pdf_filter({kOpenTitle.str(), "", {}}), start)) app.open_document(std::move(path));
  }

  void cancel_print() {
    // The request is a flag set directly on the engine client, not a command sent through
    // send_engine_command, so it does not wait behind commands already sent. The text says
    // cancelling, not cancelled, because nothing here waits for the printing to stop.
    app.engine.cancel_print->store(true);
    app.status_text = kCancelling.str();
  }

  void open_recent() {
    // An index past the end of the list, such as 3 with three entries, is ignored.
    if (action.index >= app.recent_files.size()) return;
    // A copy, not a reference into the list: forget_recent_file is given that same list to take
    // this entry out of, and the path is still needed afterwards.
    const Path path = app.recent_files[action.index];
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      app.status_text = format_text(kGone, path_to_text(path));
      forget_recent_file(app.recent_files, path);
      forget_recent_file(app.recent_files_opened, path);
      app.recent_files_removed.push_back(path);
      save_recent_files(app.recent_files, app.recent_files_removed, app.recent_files_opened);
      return;
    }
    app.open_document(path);
  }

  void save() {
    DocumentTab* t = tab();
    // A save still running keeps a second one from starting for the same tab.
    if (t == nullptr || t->saving) return;
    if (t->dirty) {
      app.save_document(t->doc_id);
    } else {
      app.status_text = kNoChanges.str();
    }
  }

  void save_copy() {
    DocumentTab* t = tab();
    if (t == nullptr) return;
    std::optional<std::string> chosen = choose_save_path(add_pdf_filter({kSaveCopyTitle.str(), t->title, {}}), parent_folder(t->path));
    if (!chosen) return;
    // The dialog is modal; the tab list cannot have changed meanwhile.
    app.save_copy(t->doc_id, *chosen);
  }

  void undo_mark() {
    DocumentTab* t = tab();
    if (t == nullptr) return;
    if (t->undo_marks.empty()) {
      app.status_text = kNothingToUndo.str();
      return;
    }
    // The latest mark is at the back. Its entry is popped before the command is sent, so a second
    // press takes the mark before it instead of asking for the same deletion twice.
    const auto [page, index] = t->undo_marks.back();
    t->undo_marks.pop_back();
    app.engine.send_engine_command(cmd::DeleteMark{page, t->doc_id, index});
  }

  void close_tab() {
    DocumentTab* t = tab();
    if (t == nullptr) return;
    // A tab with unsaved changes is not closed here; the wish is kept in pending_close. It names
    // the document by id, because an index into the tabs shifts when an earlier tab closes.
    if (t->dirty) {
      app.pending_close = PendingClose{PendingClose::Kind::CloseTab, t->doc_id};
    } else {
      app.close_tab(app.active_tab);
    }
  }

  // One changed tab is enough to hold back all of them, so none is closed while the wish waits in
  // pending_close. Otherwise the first tab is closed until none is left, which relies on close_tab
  // taking it out of app.tabs; the loop would not end if it stayed there.
  void close_all() {
    if (std::any_of(app.tabs.begin(), app.tabs.end(), [](const DocumentTab& t) { return t.dirty; })) {
      app.pending_close = PendingClose{PendingClose::Kind::CloseAll, 0};
      return;
    }
    while (!app.tabs.empty()) app.close_tab(0);
  }

  void copy_page_text() {
    if (DocumentTab* t = ready_tab()) app.engine.send_engine_command(cmd::PageText{t->current_page, t->doc_id});
  }

  // With the snapshot tool the copy is the snapshot area; with another tool it is the selected
  // text, and without a selection nothing is copied.
  void copy() {
    if (app.tool == Tool::Snapshot) {
      if (DocumentTab* t = tab()) copy_snapshot_area(*t, app.engine);
      return;
    }
    DocumentTab* t = ready_tab();
    if (t == nullptr) return;
    if (std::optional<std::string> text = selection_text(*t)) copy_text_with_status(app, ui, *text, kSelectedText.str());
  }

  void select_all_on_page() {
    app.tool = Tool::SelectText;
    DocumentTab* t = tab();
    if (t == nullptr) return;
    // The insertion succeeds only for a page not yet in the set, so selecting all again on the
    // same page does not send PageChars a second time.
    if (t->chars_requested.insert(t->current_page).second) {
      app.engine.send_engine_command(cmd::PageChars{t->current_page, t->doc_id});
    }
    // The range runs from character 0 to the marker kToEndOfPage, so it can be set before the
    // engine has answered and the number of characters is known.
    t->selection = TextSelection{0, TextSelection::kToEndOfPage, t->current_page};
  }

  void check_for_updates() {
    app.updates_dialog_open = true;
    app.update_status_text.reset();
    app.update_check_running = true;
    if (!app.update_requests.send(UpdateCheckRequest{})) {
      // No update thread (QUILLORA_NO_UPDATE): no answer can ever come.
      app.update_check_running = false;
      app.update_status_text = kNoUpdater.str();
    }
  }

  void set_language_action() {
    const Language language = action.small == 1 ? Language::Indonesian : Language::English;
    ::set_language(language);
    if (std::optional<std::string> path = settings_path()) save_language_setting(*path, language);
  }

  void set_tool() {
    // Codes above 3 become 3 before the cast, so 7 gives the same tool as 3.
    app.tool = static_cast<Tool>(std::min<std::uint8_t>(action.small, 3));
    if (DocumentTab* t = tab()) {
      t->selection.reset();
      t->snapshot.state = SnapshotState::None;
    }
  }

  void actual_size() {
    DocumentTab* t = ready_tab();
    if (t == nullptr) return;
    change_zoom(*t, 1.0f);  // only beyond 0.5 %: generation and scroll with it
    // Set even when change_zoom left the zoom alone: a page fitted to the width that happens to be
    // at 100 % must still leave that fit mode.
    t->fit = FitMode::Zoom;
  }

  void set_layout() {
    if (DocumentTab* t = ready_tab()) {
      t->layout = static_cast<PageLayout>(std::min<std::uint8_t>(action.small, 3));
      // A new layout places the pages differently, so the current page is asked for again to keep
      // it in view.
      request_scroll(*t, t->current_page);
    }
  }

  // Paging steps from a page still waiting for the layout, so several presses
  // within one frame each move on instead of all landing on the same page.
  static std::uint16_t paging_origin(const DocumentTab& t) {
    return t.scroll_request.pending ? t.scroll_request.target : t.current_page;
  }

  void previous_page() {
    if (DocumentTab* t = ready_tab()) {
      const std::uint16_t step = page_step(*t), from = paging_origin(*t);
      // The comparison comes before the subtraction so that the page cannot fall below zero: page
      // 5 less a step of 2 is 3, while page 1 less 2 becomes 0.
      request_scroll(*t, from > step ? static_cast<std::uint16_t>(from - step) : 0);
    }
  }

  void next_page() {
    if (DocumentTab* t = ready_tab()) {
      // With ten pages in a facing layout, 8 plus 2 is 10, cut to the last index 9. From a pending
      // target of 4 the next press asks for 6, whatever current_page still says.
      const unsigned target = std::min<unsigned>(paging_origin(*t) + page_step(*t), last_page(*t));
      request_scroll(*t, static_cast<std::uint16_t>(target));
    }
  }

  void run() {
    using C = UiAction::Code;
    switch (action.code) {
      case C::Open: open(); break;
      case C::Print: print_active_document(app); break;
      case C::CancelPrint: cancel_print(); break;
      case C::OpenRecent: open_recent(); break;
      case C::Save: save(); break;
      case C::SaveCopy: save_copy(); break;
      case C::AddMark:  // the selection step decides whether there is anything to mark
        add_mark_from_selection(app, static_cast<MarkKind>(std::min<std::uint8_t>(action.small, 2)), std::nullopt);
        break;
      case C::UndoMark: undo_mark(); break;
      case C::CloseTab: close_tab(); break;
      case C::CloseAll: close_all(); break;
      case C::Exit: ui.close_window(); break;
      case C::ShowProperties: app.properties_open = true; break;
      case C::ShowAbout: app.about_open = true; break;
      case C::OpenWebsite: open_in_browser(kProductPage); break;
      case C::CopyPageText: copy_page_text(); break;
      case C::Copy: copy(); break;
      case C::SelectAllOnPage: select_all_on_page(); break;
      case C::CheckForUpdates: check_for_updates(); break;
      case C::SetLanguage: set_language_action(); break;
      case C::Find: app.focus_find = true; break;
      case C::NextHit:
        if (DocumentTab* t = ready_tab()) step_or_search(*t, app.engine, true);
        break;
      case C::PreviousHit:
        if (DocumentTab* t = ready_tab()) step_or_search(*t, app.engine, false);
        break;
      case C::SetTool: set_tool(); break;
      case C::ToggleSidePanel:
        // Reopening shows the Pages tab, whichever tab was open before.
        app.side_panel = app.side_panel == kSidePanelClosed ? static_cast<std::uint8_t>(SidePanelTab::Pages)
                                                            : kSidePanelClosed;
        break;
      case C::ShowSidePanelTab: app.side_panel = std::min<std::uint8_t>(action.small, 2); break;
      case C::ZoomIn:
        if (DocumentTab* t = ready_tab()) zoom_step(*t, true);
        break;
      case C::ZoomOut:
        if (DocumentTab* t = ready_tab()) zoom_step(*t, false);
        break;
      case C::ActualSize: actual_size(); break;
      case C::FitWidth:
        if (DocumentTab* t = ready_tab()) t->fit = FitMode::Width;
        break;
      case C::FitPage:
        if (DocumentTab* t = ready_tab()) t->fit = FitMode::Page;
        break;
      case C::SetLayout: set_layout(); break;
      case C::RotateLeft:
        if (DocumentTab* t = ready_tab()) rotate_view(*t, false);
        break;
      case C::RotateRight:
        if (DocumentTab* t = ready_tab()) rotate_view(*t, true);
        break;
      case C::ToggleFullScreen:
        app.full_screen = !app.full_screen;
        ui.set_full_screen(app.full_screen);
        break;
      case C::FirstPage:
        // The first and last page go through go_to_page, which records the page being left for
        // Back; the previous and next steps only request a scroll and leave the history alone.
        if (DocumentTab* t = ready_tab()) go_to_page(*t, 0);
        break;
      case C::PreviousPage: previous_page(); break;
      case C::NextPage: next_page(); break;
      case C::LastPage:
        if (DocumentTab* t = ready_tab()) go_to_page(*t, last_page(*t));
        break;
      case C::GoToPage: app.focus_page_number = true; break;
      case C::Back:
        if (DocumentTab* t = ready_tab()) history_step(*t, true);
        break;
      case C::Forward:
        if (DocumentTab* t = ready_tab()) history_step(*t, false);
        break;
      case C::NextDocument:
        // Wraps from the last tab to the first: with three tabs, 2 goes to 0. The check for an
        // empty list also keeps the remainder from dividing by zero.
        if (!app.tabs.empty()) app.active_tab = (app.active_tab + 1) % app.tabs.size();
        break;
      case C::SwitchDocument:
        if (action.index < app.tabs.size()) app.active_tab = action.index;
        break;
    }
  }
};

}  // namespace

void dispatch_action(AppState& app, UiContext& ui, const UiAction& action) { Dispatch{app, ui, action}.run(); }
