#pragma once
// The Updates window: the checking state or its answer, the version, the
// release notes and the action that fits the updater's state.
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/ui_context.h"
#include "ui/update_banner.h"

// The release notes, newest first, in the current language.
void show_changelog(const std::vector<Notes>& changelog);

void show_checking_spinner();
void show_downloading_spinner();

// The window's body.
void show_updates_dialog(const std::vector<Notes>& changelog, bool check_running,
                         const std::optional<std::string>& status_text, const UpdateState& state,
                         bool installer_started, UpdateOutcomes& outcomes);

// The frame's step: the window while it is open; its close button closes it
// and "Update now" starts the installer. True when a spinner wants another frame.
bool show_updates_window(AppState& app, UiContext& ui);
