#pragma once
// The user-interface thread's side of the updater.
#include "app/app_state.h"

// Applies every waiting message of the update thread, in arrival order.
void drain_update_messages(AppState& app);
