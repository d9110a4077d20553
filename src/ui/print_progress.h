#pragma once
// The print-progress strip along the window's bottom edge, under the status
// bar, while a job runs: a spinner, the progress bar and Cancel.
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"

// The bar's fill: done ÷ total, 0 without pages, never beyond 1.
float print_fraction(std::uint64_t total, std::uint64_t done);
// "Printing page {} of {}", the page being sent (at most the last).
std::string print_bar_text(std::uint64_t total, std::uint64_t done);

// Draws the three widgets on one line; a click on Cancel appends CancelPrint.
void show_print_progress(std::uint64_t total, std::uint64_t done, std::vector<UiAction>& actions);

// The bottom strip with the row, drawn before the status bar's so that it
// lies at the very bottom, while `print_progress` is set and not in full
// screen. True when it was drawn (it animates, so the frame goes on).
bool print_progress_row(const AppState& app, std::vector<UiAction>& actions);
