#pragma once
// Steps of the frame that come with their own layers: the keyboard chords
// and the update messages. Until those exist the frame runs without them.
#include <vector>

#include "app/app_state.h"
#include "platform/window_shell.h"

// The actions of this frame's key chords, in the chord table's order.
std::vector<UiAction> keyboard_shortcuts(AppState& app, WindowFrame& frame, bool typing, bool document_ready);
// Applies every waiting message of the update thread.
void drain_update_messages(AppState& app);
