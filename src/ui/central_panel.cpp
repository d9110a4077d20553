/*
 * Chooses what the central panel shows in a frame: an engine failure comes before everything else,
 * then the start page when no tab is active, then a view by the tab's load state. A clicked recent
 * file is queued in pending_actions, which update_frame dispatches after the panels are drawn.
 */
#include <imgui.h>

#include "ui/central_panel.h"
#include "ui/document_case.h"
#include "ui/frame.h"

namespace {
constexpr Text kCannotOpen{"{} could not be opened.\n{}", "{} tidak bisa dibuka.\n{}"};
}

void show_central_panel(AppState& app, WindowFrame& frame) {
  if (app.engine_error) {
    show_engine_failure(*app.engine_error);
    return;
  }
  DocumentTab* tab = app.active();
  if (tab == nullptr) {
    if (std::optional<std::size_t> clicked = show_start_page(app.recent_files)) {
      app.pending_actions.emplace_back(UiAction::OpenRecent, 0, *clicked);
    }
    return;
  }
  switch (tab->load_state.kind) {
    case LoadState::Kind::Loading:
      show_loading_spinner();
      // The event loop sleeps between events, so the spinner would stand still without this.
      frame.animate = true;
      break;
    case LoadState::Kind::Failed:
      show_open_failure(format_text(kCannotOpen, tab->title, tab->load_state.message));
      break;
    case LoadState::Kind::Ready:
      show_document_case(app, frame);
      break;
  }
}
