#pragma once
// Printing from the user-interface side: the printer dialog's choice turned
// into a Print command for the engine worker, and the status texts.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "platform/print_dialog.h"

// The pages to print, 0-based and ascending, for a document of n pages
// (n >= 1). Each range is clamped to the document: an end beyond it means
// the last page and a 0 the first. No ranges: every page.
std::vector<std::uint16_t> print_page_list(std::uint16_t n, const std::optional<std::vector<PrintPageRange>>& ranges);

// Shows the printer dialog for the active ready tab and starts the job.
void print_active_document(AppState& app);

// What follows the dialog: an error status, nothing when cancelled, or the
// Print command for `tab` with `print_progress` set.
void start_print(AppState& app, const DocumentTab& tab, PrintDialogOutcome outcome);
