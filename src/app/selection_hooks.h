#pragma once
// The text-selection and snapshot operations the dispatcher calls; they come
// with the document view's tools.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/ui_context.h"

// The selected text of the active tab, when there is a selection.
std::optional<std::string> selection_text(const DocumentTab& tab);
// Marks the selection with a highlight, underline or strikeout.
void add_mark_from_selection(AppState& app, MarkKind kind, std::optional<std::array<std::uint8_t, 3>> colour);
// Asks the worker for the snapshot area's pixels.
void copy_snapshot_area(AppState& app, DocumentTab& tab);
