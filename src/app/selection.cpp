#include "app/selection.h"

// Placeholders until the selection tool is built: no tab has a selection
// yet, so there is no text to copy and nothing to mark.
std::optional<std::string> selection_text(const DocumentTab&) { return std::nullopt; }

void add_mark_from_selection(AppState&, MarkKind, std::optional<std::array<std::uint8_t, 3>>) {}
