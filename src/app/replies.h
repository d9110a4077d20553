#pragma once
// Applying the engine worker's replies to the application object, once per
// frame before anything else reads the document state.
#include <chrono>
#include <string>

#include "app/app_state.h"
#include "app/ui_context.h"
#include "text.h"

// Applies every waiting reply, in arrival order; never blocks.
void drain_engine_replies(AppState& app, UiContext& ui);
// Says in the status line when a tab has waited for its document longer
// than kSlowOpen: an engine stuck in a document otherwise shows only a spinner.
inline constexpr std::chrono::seconds kSlowOpen{5};
void report_slow_opens(AppState& app, std::chrono::steady_clock::time_point now);
// The ListAllMarks of documents opened since the last call.
void send_due_mark_listings(AppState& app);
// Applies one reply (one handler per kind).
void apply_engine_reply(AppState& app, UiContext& ui, EngineReply reply);

// Puts a text on the clipboard at the end of the frame and reports it; an
// all-blank text is not copied and is reported as empty.
void copy_text_with_status(AppState& app, UiContext& ui, const std::string& text, const std::string& subject);
