/*
 * Turns the printer dialog's outcome into a Print command. print_active_document shows the dialog
 * and hands its outcome to start_print, which builds the page list and sends the job.
 * print_progress links the two: start_print sets it, and while it is set no new dialog opens.
 */
#include "app/printing.h"

#include <algorithm>
#include <limits>

#include "text.h"

namespace {

constexpr Text kStillPrinting{"Still printing — wait, or cancel it first.",
                              "Masih mencetak — tunggu atau batalkan dulu."};
constexpr Text kCannotPrint{"Cannot print: {}", "Tidak bisa mencetak: {}"};
constexpr Text kPrintingPages{"Printing {} pages…", "Mencetak {} halaman…"};

// Pages as a 16-bit count; a document without pages prints its one blank sheet.
std::uint16_t print_page_count(const DocumentTab& tab) {
  const std::size_t count = std::min<std::size_t>(tab.page_count(), std::numeric_limits<std::uint16_t>::max());
  return count == 0 ? 1 : static_cast<std::uint16_t>(count);
}

}  // namespace

std::vector<std::uint16_t> print_page_list(std::uint16_t n, const std::optional<std::vector<PrintPageRange>>& ranges) {
  std::vector<std::uint16_t> pages;
  if (!ranges) {
    for (unsigned p = 0; p < n; ++p) pages.push_back(static_cast<std::uint16_t>(p));
    return pages;
  }
  for (const PrintPageRange& range : *ranges) {
    // The ends may come in either order, so 5 to 3 means 3 to 5, and negative numbers count as 0.
    const unsigned lo = static_cast<unsigned>(std::max(std::min(range.from, range.to), 0));
    const unsigned hi = static_cast<unsigned>(std::max(std::max(range.from, range.to), 0));
    // Turns 1-based, inclusive ends into a 0-based start and an exclusive end, which is why only
    // the start loses one. With n = 10, 2 to 4 gives 1 up to 4, 12 to 15 gives 9 up to 10 (the
    // last page), and 0 to 0 gives the first page.
    const unsigned first = lo == 0 ? 0 : std::min<unsigned>(lo, n) - 1;
    const unsigned end = hi == 0 ? 1 : std::min<unsigned>(hi, n);
    for (unsigned p = first; p < end; ++p) pages.push_back(static_cast<std::uint16_t>(p));
  }
  // Overlapping ranges print each page once, in document order.
  std::sort(pages.begin(), pages.end());
  // unique removes only neighbouring duplicates, so it relies on the sort before it.
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

void start_print(AppState& app, const DocumentTab& tab, PrintDialogOutcome outcome) {
  if (std::holds_alternative<PrintDialogCancelled>(outcome)) return;
  if (auto* failed = std::get_if<PrintDialogFailed>(&outcome)) {
    app.status_text = format_text(kCannotPrint, failed->error.to_string());
    return;
  }
  auto& chosen = std::get<PrintDialogChosen>(outcome);
  std::vector<std::uint16_t> pages = print_page_list(print_page_count(tab), chosen.ranges);
  // Counted before the list is moved into the job, since the total is still needed for the
  // progress and the status text.
  const std::uint64_t total = pages.size();
  app.engine.send_engine_command(cmd::Print{PrintJob{tab.doc_id, std::move(chosen.printer_dc), std::move(pages), tab.title}});
  app.print_progress = std::make_pair(std::uint64_t{0}, total);
  app.status_text = format_text(kPrintingPages, total);
}

void print_active_document(AppState& app) {
  if (app.print_progress) {
    app.status_text = kStillPrinting.str();
    return;
  }
  DocumentTab* tab = app.active();
  if (tab == nullptr || !tab->load_state.is_ready()) return;
  // The dialog is modal: the tab cannot go away while it is up.
  const DocId doc = tab->doc_id;
  PrintDialogOutcome outcome = show_print_dialog(app.owner_window, print_page_count(*tab));
  // The active tab is looked up again and compared by document id; if another document is active
  // by now, the outcome is dropped.
  if (DocumentTab* still = app.active(); still != nullptr && still->doc_id == doc) start_print(app, *still, std::move(outcome));
}
