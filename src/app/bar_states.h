#pragma once
// The per-frame snapshots that the menu bar and the toolbar draw from. The
// frame fills them from the application object every frame; the bars keep no
// state of their own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"

struct MenuBarState {
  std::vector<UiAction>& actions;  // the menu bar's own list, appended to pending_actions after it
  std::vector<std::string> recent_names;  // every recent file's whole path as text, newest first
  bool unsaved = false;     // the active tab is ready and dirty
  bool has_tab = false;     // at least one tab is open
  bool ready = false;       // the active tab is Ready
  bool printing = false;    // a print job runs
  bool can_undo = false;
  bool text_selected = false;  // a non-empty selection whose page's characters have arrived
  Tool tool = Tool::Hand;
  std::optional<SidePanelTab> side_panel;  // none while the panel is closed
  std::optional<PageLayout> layout;        // none unless ready
  bool can_go_back = false;
  bool can_go_forward = false;
  std::vector<std::string> tab_titles;
  std::uint64_t active_tab = 0;
};

MenuBarState menu_bar_state(const AppState& app, std::vector<UiAction>& actions);

struct ToolbarState {
  std::vector<UiAction>& actions;
  EngineClient& engine;            // the find box starts its searches through it
  std::vector<DocumentTab>& tabs;
  std::uint64_t active_tab = 0;
  bool has_tab = false;
  bool ready = false;
  bool printing = false;
  Tool tool = Tool::Hand;
  bool side_panel_open = false;
  bool focus_find = false;  // one shot: the frame clears the application's flag when it fills this

  DocumentTab* active() const { return active_tab < tabs.size() ? &tabs[active_tab] : nullptr; }
};

// Takes the one-shot focus_find flag out of the application object.
ToolbarState toolbar_state(AppState& app, std::vector<UiAction>& actions);

// A selection that Copy and the mark commands can act on.
bool has_text_selection(const DocumentTab& tab);
