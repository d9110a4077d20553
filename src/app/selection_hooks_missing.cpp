// Stand-ins until the selection and snapshot tools exist: no selection, and
// nothing to mark or copy. Weak, so the tools' own definitions replace them.
#include "app/selection_hooks.h"

__attribute__((weak)) std::optional<std::string> selection_text(const DocumentTab&) { return std::nullopt; }
__attribute__((weak)) void add_mark_from_selection(AppState&, MarkKind, std::optional<std::array<std::uint8_t, 3>>) {}
__attribute__((weak)) void copy_snapshot_area(AppState&, DocumentTab&) {}
