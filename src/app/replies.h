#pragma once
// Applying the engine worker's replies to the application object, once per
// frame before anything else reads the document state.
#include <string>

#include "app/app_state.h"
#include "app/ui_context.h"
#include "text.h"

// Applies every waiting reply, in arrival order; never blocks.
void drain_engine_replies(AppState& app, UiContext& ui);
// Applies one reply (one handler per kind).
void apply_engine_reply(AppState& app, UiContext& ui, EngineReply reply);

// Puts a text on the clipboard at the end of the frame and reports it; an
// all-blank text is not copied and is reported as empty.
void copy_text_with_status(AppState& app, UiContext& ui, const std::string& text, const std::string& subject);
