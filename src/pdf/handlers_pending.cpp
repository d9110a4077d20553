// Command kinds whose handlers are not built yet.
#include "pdf/handlers.h"

// The device context is the worker's to delete.
void handle_print(EngineWorker&, cmd::Print command) { command.job.printer_dc.delete_dc(); }
