/*
 * Copies the application's state into plain structs that the menu bar and toolbar draw from. Both
 * fillers accept having no tab open and a tab that is still loading, leaving the affected fields
 * at their defaults. The menu filler only reads the application object, while the toolbar filler
 * also uses up its one-shot focus request.
 */
#include "app/bar_states.h"

#include "app/paths.h"

// Select all stores its range before the page's characters have arrived, so this stays false until
// they do. Anchor 5 with cursor 5 covers nothing and is false too.
bool has_text_selection(const DocumentTab& tab) {
  return tab.load_state.is_ready() && tab.selection && tab.selection->anchor != tab.selection->cursor &&
         tab.page_chars.contains(tab.selection->page);
}

MenuBarState menu_bar_state(const AppState& app, std::vector<UiAction>& actions) {
  MenuBarState state{actions};
  for (const Path& path : app.recent_files) state.recent_names.push_back(path_to_text(path));
  const DocumentTab* tab = app.active_tab < app.tabs.size() ? &app.tabs[app.active_tab] : nullptr;
  const bool ready = tab != nullptr && tab->load_state.is_ready();
  state.has_tab = tab != nullptr;
  state.ready = ready;
  state.printing = app.print_progress.has_value();
  state.tool = app.tool;
  if (app.side_panel != kSidePanelClosed) state.side_panel = static_cast<SidePanelTab>(app.side_panel);
  if (ready) {
    state.unsaved = tab->dirty;
    state.can_undo = !tab->undo_marks.empty();
    state.text_selected = has_text_selection(*tab);
    state.layout = tab->layout;
    state.can_go_back = !tab->back_stack.empty();
    state.can_go_forward = !tab->forward_stack.empty();
  }
  for (const DocumentTab& t : app.tabs) state.tab_titles.push_back(t.title);
  state.active_tab = app.active_tab;
  return state;
}

ToolbarState toolbar_state(AppState& app, std::vector<UiAction>& actions) {
  ToolbarState state{actions, app.engine, app.tabs};
  state.active_tab = app.active_tab;
  const DocumentTab* tab = app.active();
  state.has_tab = tab != nullptr;
  state.ready = tab != nullptr && tab->load_state.is_ready();
  state.printing = app.print_progress.has_value();
  state.tool = app.tool;
  state.side_panel_open = app.side_panel != kSidePanelClosed;
  state.focus_find = app.focus_find;
  // Cleared only after the copy above; the other way round the request would be lost.
  app.focus_find = false;
  return state;
}
