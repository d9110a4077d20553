/*
 * Runs the GTK open and save choosers and returns the chosen paths as strings. Both functions
 * start GTK on first use, build a chooser with its filters and start folder, block in its modal
 * loop, copy the result out and only then destroy the widget. If GTK cannot start, they return the
 * same empty result as a cancelled dialog.
 */
#include "platform/file_dialogs.h"

#include <gtk/gtk.h>

#include "platform/image_clipboard.h"
#include "text.h"
#include "startup_profile.h"

namespace {

// The underscore marks the letter that GTK uses as the button's keyboard mnemonic.
constexpr Text kCancel{"_Cancel", "_Batal"};
constexpr Text kOpen{"_Open", "_Buka"};
constexpr Text kSave{"_Save", "_Simpan"};

bool start_gtk() {
  // The checking form of init returns false without a display, where gtk_init would end the
  // process.
  if (gtk_init_check(nullptr, nullptr) != TRUE) return false;
  startup_step(StartupStep::GtkStarted);
  // The program keeps no list of GTK's own beside its recent files.
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
  // GTK's Xlib error handler would end the process on the clipboard's errors.
  keep_clipboard_error_handler();
  return true;
}

bool gtk_ready() {
  // Initialised once, on the first call. A failure is remembered too, so GTK is not tried again
  // during the run.
  static const bool ready = start_gtk();
  return ready;
}

// GTK's patterns are case-sensitive, so each letter of an extension is
// spelled in both cases ("pdf" becomes "*.[Pp][Dd][Ff]").
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const char lower = static_cast<char>(g_ascii_tolower(c));
    const char upper = static_cast<char>(g_ascii_toupper(c));
    // Characters without an ASCII case pair go in as they are: "mp3" becomes "*.[Mm][Pp]3". Bytes
    // of a multi-byte UTF-8 letter also pass unchanged.
    if (lower == upper) {
      pattern += c;
    } else {
      pattern += '[';
      pattern += upper;
      pattern += lower;
      pattern += ']';
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& wanted : filters) {
    // The new filter has a floating reference that the chooser takes over when it is added, so
    // nothing is released here.
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.name.c_str());
    for (const std::string& extension : wanted.extensions)
      gtk_file_filter_add_pattern(filter, extension == "*" ? "*" : any_case_pattern(extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Lets GTK finish the dialog's teardown before the frame goes on.
void finish(GtkWidget* dialog) {
  // Destroying the widget only queues part of the work; with no GTK main loop running between
  // dialogs, the pending events must be drained here or the window could linger on screen.
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace

std::vector<std::string> choose_files_to_open(const FileDialogDescription& description,
                                              const std::optional<std::string>& start_folder) {
  std::vector<std::string> paths;
  if (!gtk_ready()) return paths;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(description.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
                                                  kCancel.str().c_str(), GTK_RESPONSE_CANCEL, kOpen.str().c_str(),
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  if (dialog == nullptr) return paths;
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, TRUE);
  // Restricts the choice to local files, since the results are handed back as file system paths.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, description.filters);
  if (start_folder) gtk_file_chooser_set_current_folder(chooser, start_folder->c_str());
  // Blocks in a nested main loop until the user responds. Closing the window gives a different
  // response from Accept and so counts as cancelling.
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = files; item != nullptr; item = item->next) {
      // The caller owns both the list and its strings: each name is copied and freed here, and the
      // list nodes are freed after the loop.
      paths.emplace_back(static_cast<char*>(item->data));
      g_free(item->data);
    }
    g_slist_free(files);
  }
  finish(dialog);
  return paths;
}

std::optional<std::string> choose_save_path(const FileDialogDescription& description,
                                            const std::optional<std::string>& start_folder) {
  if (!gtk_ready()) return std::nullopt;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(description.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                  kCancel.str().c_str(), GTK_RESPONSE_CANCEL, kSave.str().c_str(),
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  if (dialog == nullptr) return std::nullopt;
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // GTK itself asks before an existing file is chosen, so Accept arrives only after the user has
  // agreed to replace it.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, description.filters);
  if (start_folder) gtk_file_chooser_set_current_folder(chooser, start_folder->c_str());
  // Sets the text of the name field, which need not match an existing file, unlike
  // gtk_file_chooser_set_filename.
  gtk_file_chooser_set_current_name(chooser, description.initial_name.c_str());
  std::optional<std::string> path;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // The name can be null even after Accept; the result then stays empty.
    if (char* chosen = gtk_file_chooser_get_filename(chooser); chosen != nullptr) {
      path = chosen;
      g_free(chosen);
    }
  }
  finish(dialog);
  return path;
}
