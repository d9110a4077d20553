#pragma once
// The update banner: a strip under the toolbar that announces a newer version
// and offers the one action that fits the updater's state.
#include <vector>

#include "app/app_state.h"
#include "app/ui_context.h"

// What the banner's and the Updates window's buttons asked for in a frame.
struct UpdateOutcomes {
  bool install = false;     // an "Update now" button
  bool whats_new = false;   // the banner's "What's new"
  bool animating = false;   // a spinner was drawn: the window needs another frame
};

// The row's contents; "Later" sets `dismissed` at once. Once an installer
// was started, "Update now" is shown disabled.
void show_update_banner(const std::vector<Notes>& changelog, const UpdateState& state, bool installer_started,
                        bool& dismissed, UpdateOutcomes& outcomes);
// The same, laid out in one horizontal row.
void show_update_banner_row(const std::vector<Notes>& changelog, const UpdateState& state, bool installer_started,
                            bool& dismissed, UpdateOutcomes& outcomes);

// The frame's step: the strip while an update is known and not put away,
// then "What's new" opens the Updates window and "Update now" starts the
// installer. True when a spinner wants another frame.
bool show_update_banner_panel(AppState& app, UiContext& ui);
