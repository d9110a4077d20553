#pragma once
// The user-interface thread's side of the updater: what each message of the
// update thread does to the application state, and starting the installer
// that the thread verified.
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/ui_context.h"

// Stores a state the thread reported together with its release notes; the
// answer ends a pending manual check and its status text.
void apply_update_state(AppState& app, UpdateState state, std::vector<Notes> notes);

// Applies one message of the update thread.
void apply_update_message(AppState& app, UpdateMessage message);

// Applies every waiting message of the update thread, in arrival order,
// without waiting for more.
void drain_update_messages(AppState& app);

// "Update now": starts the Ready state's installer and asks the window to
// close; a refusal by the system's application control turns the state into
// Blocked; any other failure goes to the status line and leaves the
// installer on offer. Does nothing outside the Ready state, nor once an
// installer was started.
void launch_installer(AppState& app, UiContext& ui);
