// One frame of the main window, in a fixed order: what the workers sent, the
// reading positions, the close guard, dropped files, keys and zoom gestures,
// the panels, the actions of the frame, then the title.
#include "ui/frame.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/dispatch.h"
#include "app/file_copies.h"
#include "app/image_copies.h"
#include "app/navigation.h"
#include "app/positions.h"
#include "app/replies.h"
#include "app/thumbnails.h"
#include "app/updates.h"
#include "ui/about_dialog.h"
#include "ui/frame_context.h"
#include "ui/menu_bar.h"
#include "ui/note_editor.h"
#include "ui/panels.h"
#include "ui/password_dialog.h"
#include "ui/print_progress.h"
#include "ui/properties_dialog.h"
#include "ui/shortcuts.h"
#include "ui/side_panel.h"
#include "ui/status_bar.h"
#include "ui/tab_bar.h"
#include "ui/toolbar.h"
#include "ui/unsaved_marks_dialog.h"
#include "ui/update_banner.h"
#include "ui/updates_dialog.h"

namespace {

constexpr Text kNotPdf{"{} is not a PDF file.", "{} bukan berkas PDF."};

}  // namespace

bool has_pdf_extension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name == "..") return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "pdf";
}

void open_dropped_files(AppState& app, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (has_pdf_extension(path)) {
      app.open_document(path);
    } else {
      app.status_text = format_text(kNotPdf, path);
    }
  }
}

void apply_zoom_gesture(AppState& app, float factor, bool document_ready) {
  if (!(std::fabs(factor - 1.0f) > 0.001f) || !document_ready) return;
  DocumentTab& tab = *app.active();
  change_zoom(tab, std::clamp(tab.zoom * factor, kMinZoom, kMaxZoom));
  tab.fit = FitMode::Zoom;  // also when the change was too small to apply
}

void request_tab_close(AppState& app, std::optional<std::uint64_t> index) {
  if (!index || *index >= app.tabs.size()) return;
  if (app.tabs[*index].dirty) {
    app.pending_close = PendingClose{PendingClose::Kind::CloseTab, app.tabs[*index].doc_id};
  } else {
    app.close_tab(*index);
  }
}

bool show_strips(AppState& app, UiContext& ui) {
  constexpr ImU32 kStroke = IM_COL32(208, 215, 222, 255);
  // 13. The menu bar.
  std::vector<UiAction> menu_actions;
  menu_bar_row(menu_bar_state(app, menu_actions));
  app.pending_actions.insert(app.pending_actions.end(), menu_actions.begin(), menu_actions.end());

  // 14. The toolbar.
  std::vector<UiAction> toolbar_actions;
  ToolbarState toolbar = toolbar_state(app, toolbar_actions);
  begin_panel("##toolbar", true, PanelStyle{ImVec2(6, 3), IM_COL32(244, 246, 248, 255), kStroke});
  toolbar_row(toolbar);
  end_panel();
  app.pending_actions.insert(app.pending_actions.end(), toolbar_actions.begin(), toolbar_actions.end());

  // 15. The update banner, while an update is known and not put away.
  const bool animate = show_update_banner_panel(app, ui);

  // 16. The tab bar, and the tab its close button asked to close.
  if (!app.tabs.empty()) {
    std::vector<UiAction> tab_actions;
    std::optional<std::uint64_t> close_request;
    begin_panel("##tab_bar", true, PanelStyle{ImVec2(4, 0), IM_COL32(110, 114, 120, 255), 0, 3});
    tab_bar_row(app.tabs, app.active_tab, tab_actions, close_request);
    end_panel();
    app.pending_actions.insert(app.pending_actions.end(), tab_actions.begin(), tab_actions.end());
    request_tab_close(app, close_request);
  }

  // 17, 18. The print progress along the bottom edge while a job runs, then
  // the status bar above it; the two share one action list, the progress
  // row's actions first.
  const bool focus_page_number = std::exchange(app.focus_page_number, false);
  std::vector<UiAction> bottom_actions;
  const bool printing = print_progress_row(app, bottom_actions);
  begin_panel("##status_bar", false, PanelStyle{ImVec2(8, 2), IM_COL32(244, 246, 248, 255), kStroke});
  status_bar_row(app.tabs, app.active_tab, app.status_text, bottom_actions, focus_page_number);
  end_panel();
  app.pending_actions.insert(app.pending_actions.end(), bottom_actions.begin(), bottom_actions.end());

  // 19. The side panel along the left edge of what remains, for a ready document.
  show_side_panel_strip(app);
  return animate || printing;  // the banner's spinner and the progress row animate
}

std::string window_title_for(const AppState& app) {
  if (app.active_tab >= app.tabs.size()) return "Quillora";
  const DocumentTab& tab = app.tabs[app.active_tab];
  return fmt::format("{}{} — Quillora", tab.dirty ? "• " : "", tab.title);
}

void update_frame(AppState& app, WindowFrame& frame) {
  FrameContext ui(frame);  // replies and actions reach the window through it

  // 1. The native window, once, for the printer dialog's owner.
  if (!app.owner_window && frame.native_window) app.owner_window = *frame.native_window;

  // 2, 3. What the workers sent.
  drain_engine_replies(app, ui);
  drain_update_messages(app);
  drain_file_copies(app);
  drain_image_copies(app);

  // 4, 5. Reading positions, and their file.
  app.remember_position(app.active_tab);
  if (frame.close_requested) {
    for (std::uint64_t i = 0; i < app.tabs.size(); ++i) app.remember_position(i);
    app.positions.save();
  } else if (position_save_due(app.positions, std::chrono::steady_clock::now())) {
    app.positions.save();
  }

  // 6. The close guard.
  if (frame.close_requested && !app.exit_confirmed &&
      std::any_of(app.tabs.begin(), app.tabs.end(), [](const DocumentTab& t) { return t.dirty; })) {
    frame.send(viewport::CancelClose{});
    app.pending_close = PendingClose{PendingClose::Kind::Exit, 0};
  }

  // 7. Dropped files.
  open_dropped_files(app, frame.dropped_files);

  // 8. Per-frame flags.
  const DocumentTab* active = app.active();
  const bool document_ready = active != nullptr && active->load_state.is_ready();

  // 9, 11. The shortcuts, Copy and Select all ran before the toolkit saw the
  // keys (read_frame_keys); their actions already lead pending_actions.

  // 10. Pinch, else Ctrl+wheel.
  apply_zoom_gesture(app, frame.pinch.value_or(frame.zoom_delta), document_ready);

  // 12-19. The strips around the document; full screen hides them.
  if (!app.full_screen && show_strips(app, ui)) frame.animate = true;

  // 20. The central panel fills what the panels left.
  const ImRect area = free_work_rect();
  ImGui::SetNextWindowPos(area.Min);
  ImGui::SetNextWindowSize(area.GetSize());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  // Its fill rgb(217,221,226) is the renderers' backdrop: no quad of its own.
  ImGui::Begin("##central", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar(3);
  show_central_panel(app, frame);
  ImGui::End();
  send_due_mark_listings(app);  // after the first page's render request
  // A thumbnail asked for before the page it shows would be drawn first.
  send_thumbnail_requests(app);

  // 21. Dialog windows, each while it is asked for; the later ones lie on
  // top. Each answer is carried out in this frame.
  show_password_window(app);
  show_note_editor_window(app);
  show_unsaved_marks_window(app, ui);
  show_properties_window(app);
  show_about_window(app, ui);
  if (show_updates_window(app, ui)) frame.animate = true;

  // 22. Dispatch, in the order collected.
  std::vector<UiAction> actions = std::move(app.pending_actions);
  app.pending_actions.clear();
  for (const UiAction& action : actions) dispatch_action(app, ui, action);
  // The actions ran after the panels and windows were drawn: what they
  // changed (a window they open, a page they go to) shows in the next frame,
  // which must come without waiting for more input.
  if (!actions.empty()) frame.again = true;

  // 23. The title, sent only when it changed.
  std::string title = window_title_for(app);
  if (title != app.window_title) {
    app.window_title = title;
    frame.send(viewport::Title{std::move(title)});
  }
}
