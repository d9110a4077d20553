#pragma once
// GTK inside the frame: started once on the user-interface thread, run only
// while one of its modal dialogs is up.
#include <gtk/gtk.h>

// True once GTK has started (false without a display).
bool gtk_ready();
// Destroys a finished dialog and lets GTK finish its teardown before the
// frame goes on.
void finish_gtk_dialog(GtkWidget* dialog);
