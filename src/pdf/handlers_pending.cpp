// Command kinds whose handlers are not built yet get no answer.
#include "pdf/handlers.h"

void handle_list_form_fields(EngineWorker&, cmd::ListFormFields) {}
void handle_set_form_field(EngineWorker&, cmd::SetFormField) {}
// The device context is the worker's to delete.
void handle_print(EngineWorker&, cmd::Print command) { command.job.printer_dc.delete_dc(); }
