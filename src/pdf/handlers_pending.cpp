// Command kinds whose handlers are not built yet get no answer.
#include "pdf/handlers.h"

void handle_add_mark(EngineWorker&, cmd::AddMark) {}
void handle_delete_mark(EngineWorker&, cmd::DeleteMark) {}
void handle_list_page_marks(EngineWorker&, cmd::ListPageMarks) {}
void handle_add_note(EngineWorker&, cmd::AddNote) {}
void handle_edit_note(EngineWorker&, cmd::EditNote) {}
void handle_list_all_marks(EngineWorker&, cmd::ListAllMarks) {}
void handle_list_form_fields(EngineWorker&, cmd::ListFormFields) {}
void handle_set_form_field(EngineWorker&, cmd::SetFormField) {}
