#include "platform/gtk_session.h"

#include "platform/image_clipboard.h"
#include "startup_profile.h"

namespace {

bool start_gtk() {
  if (gtk_init_check(nullptr, nullptr) != TRUE) return false;
  startup_step(StartupStep::GtkStarted);
  // The program keeps no list of GTK's own beside its recent files.
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
  // GTK's Xlib error handler would end the process on the clipboard's errors.
  keep_clipboard_error_handler();
  return true;
}

}  // namespace

bool gtk_ready() {
  static const bool ready = start_gtk();
  return ready;
}

void finish_gtk_dialog(GtkWidget* dialog) {
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}
