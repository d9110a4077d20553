#include "platform/print_dialog.h"

#include <cups/cups.h>
#include <gdk/gdkx.h>
#include <gtk/gtkunixprint.h>

#include <cstdlib>

#include "platform/cups_printer.h"
#include "platform/gtk_session.h"
#include "text.h"

namespace {

constexpr Text kTitle{"Print", "Cetak"};
constexpr Text kNoContext{"the printer gave no device context", "printer tidak memberi device context"};
constexpr Text kDialogFailed{"the print dialog failed (code {})", "dialog cetak gagal (kode {})"};
// The codes of the classic dialog's failures that have a GTK counterpart.
constexpr unsigned kInitializationFailed = 0x2;
constexpr unsigned kCreationFailed = 0x1;

PrintDialogFailed dialog_failure(unsigned code) {
  return {Error(format_text(kDialogFailed, fmt::format("0x{:x}", code)))};
}

// Keeps the dialog above the program's own (non-GTK) window.
void stay_above_owner(GtkWidget* dialog, gpointer owner) {
  GdkDisplay* display = gtk_widget_get_display(dialog);
  if (!GDK_IS_X11_DISPLAY(display)) return;
  GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(GPOINTER_TO_SIZE(owner)));
  if (foreign == nullptr) return;
  gdk_window_set_transient_for(gtk_widget_get_window(dialog), foreign);
  g_object_unref(foreign);
}

// The CUPS default queue is chosen when the dialog opens.
GtkPrintSettings* initial_settings() {
  GtkPrintSettings* settings = gtk_print_settings_new();
  if (cups_dest_t* chosen = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr); chosen != nullptr) {
    gtk_print_settings_set_printer(settings, chosen->name);
    cupsFreeDests(1, chosen);
  }
  gtk_print_settings_set_n_copies(settings, 1);
  return settings;
}

// The resolution picked in the dialog: the queue's own option ("600dpi",
// "300x600dpi") or GTK's setting; 0 leaves the queue's default. GTK reports
// 300 for a setting never made, so only one that is present counts.
int chosen_dpi(GtkPrintSettings* settings) {
  if (const char* option = gtk_print_settings_get(settings, "cups-Resolution"); option != nullptr) {
    const int dpi = std::atoi(option);
    if (dpi > 0) return dpi;
  }
  if (gtk_print_settings_has_key(settings, GTK_PRINT_SETTINGS_RESOLUTION))
    return gtk_print_settings_get_resolution(settings);
  return 0;
}

PrintDialogOutcome chosen(GtkPrinter* printer, GtkPrintSettings* settings) {
  CupsPrinterChoice choice;
  choice.queue = gtk_printer_get_name(printer);
  choice.dpi = chosen_dpi(settings);
  choice.copies = std::max(gtk_print_settings_get_n_copies(settings), 1);
  choice.collate = gtk_print_settings_get_collate(settings) == TRUE;
  Result<PrinterDc> dc = open_cups_printer(choice);
  if (!dc) return PrintDialogFailed{std::move(dc.error()).context(kNoContext.str())};

  PrintDialogChosen out{std::move(*dc), std::nullopt};
  if (gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_RANGES) {
    int count = 0;
    GtkPageRange* ranges = gtk_print_settings_get_page_ranges(settings, &count);
    std::vector<PrintPageRange> list;
    for (int i = 0; i < count; ++i) list.push_back({ranges[i].start + 1, ranges[i].end + 1});
    g_free(ranges);
    out.ranges = std::move(list);
  }
  return out;
}

}  // namespace

PrintDialogOutcome show_print_dialog(std::optional<unsigned long> owner, std::uint16_t page_count) {
  if (!gtk_ready()) return dialog_failure(kInitializationFailed);
  GtkWidget* dialog = gtk_print_unix_dialog_new(kTitle.str().c_str(), nullptr);
  if (dialog == nullptr) return dialog_failure(kCreationFailed);
  GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog);
  // No "current page" and no "selection" choices; copies and collation go
  // to the queue with the job.
  gtk_print_unix_dialog_set_current_page(print, -1);
  gtk_print_unix_dialog_set_support_selection(print, FALSE);
  gtk_print_unix_dialog_set_embed_page_setup(print, FALSE);
  gtk_print_unix_dialog_set_manual_capabilities(
      print, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                               GTK_PRINT_CAPABILITY_GENERATE_PS));
  GtkPrintSettings* settings = initial_settings();
  // The range field starts as "1-n", the whole document.
  GtkPageRange whole{0, std::max<int>(page_count, 1) - 1};
  gtk_print_settings_set_page_ranges(settings, &whole, 1);
  gtk_print_unix_dialog_set_settings(print, settings);
  g_object_unref(settings);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  if (owner) g_signal_connect(dialog, "realize", G_CALLBACK(stay_above_owner), GSIZE_TO_POINTER(*owner));

  PrintDialogOutcome outcome = PrintDialogCancelled{};
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print);
    GtkPrintSettings* final_settings = gtk_print_unix_dialog_get_settings(print);
    outcome = printer != nullptr ? chosen(printer, final_settings) : PrintDialogFailed{Error(kNoContext.str())};
    g_object_unref(final_settings);
  }
  finish_gtk_dialog(dialog);
  return outcome;
}
