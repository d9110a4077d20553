#pragma once
// The printer dialog: GTK 3's print dialog, modal, above the owner window
// when one is given. It yields the chosen printer as a device context on its
// CUPS queue and the page ranges the user typed.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "error.h"
#include "platform/printer_dc.h"

// Page numbers as the user sees them, 1-based, in the order typed.
struct PrintPageRange {
  int from = 0;
  int to = 0;
  bool operator==(const PrintPageRange&) const = default;
};

struct PrintDialogCancelled {};
struct PrintDialogChosen {
  PrinterDc printer_dc;
  std::optional<std::vector<PrintPageRange>> ranges;  // none: all pages
};
struct PrintDialogFailed {
  Error error;
};
using PrintDialogOutcome = std::variant<PrintDialogCancelled, PrintDialogChosen, PrintDialogFailed>;

// Runs the dialog for a document of `page_count` pages. `owner` is the X11
// window the dialog stays above.
PrintDialogOutcome show_print_dialog(std::optional<unsigned long> owner, std::uint16_t page_count);
