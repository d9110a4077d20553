#pragma once
// One handler per command kind. Each runs on the worker after the loop's
// checks (the document is held; a RenderPage is not superseded) and answers
// through EngineWorker::send_reply.
#include "pdf/engine_worker.h"
#include "text.h"

// The errors several handlers give: a page PDFium could not load (numbered
// from 1), and a page image it could not make.
inline constexpr Text kPageLoadFailed{"PDFium could not load page {}", "PDFium tidak dapat memuat halaman {}"};
inline constexpr Text kPageImageFailed{"PDFium could not create the page image",
                                       "PDFium tidak dapat membuat gambar halaman"};

// Documents.
void handle_open(EngineWorker& worker, cmd::Open command);
void handle_close(EngineWorker& worker, cmd::Close command);
void handle_save(EngineWorker& worker, cmd::Save command);

// Rendering.
void handle_render_page(EngineWorker& worker, cmd::RenderPage command);
void handle_snapshot(EngineWorker& worker, cmd::Snapshot command);

// Text.
void handle_search(EngineWorker& worker, cmd::Search command);
void handle_page_text(EngineWorker& worker, cmd::PageText command);
void handle_page_chars(EngineWorker& worker, cmd::PageChars command);

// Marks and notes.
void handle_add_mark(EngineWorker& worker, cmd::AddMark command);
void handle_delete_mark(EngineWorker& worker, cmd::DeleteMark command);
void handle_list_page_marks(EngineWorker& worker, cmd::ListPageMarks command);
void handle_add_note(EngineWorker& worker, cmd::AddNote command);
void handle_edit_note(EngineWorker& worker, cmd::EditNote command);
void handle_list_all_marks(EngineWorker& worker, cmd::ListAllMarks command);

// Form fields.
void handle_list_form_fields(EngineWorker& worker, cmd::ListFormFields command);
void handle_set_form_field(EngineWorker& worker, cmd::SetFormField command);

// Printing.
void handle_print(EngineWorker& worker, cmd::Print command);
