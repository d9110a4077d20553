#include "app/updates.h"

// Placeholder until the update thread is built: nothing sends on the
// channel yet, so there is nothing to apply.
void drain_update_messages(AppState&) {}
