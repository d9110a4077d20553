#pragma once
// The file type the program's dialogs offer, as data; the dialog layer shows it.
#include "platform/file_dialogs.h"

// The description with one more filter: "PDF" with the single extension "pdf".
inline FileDialogDescription add_pdf_filter(FileDialogDescription description) {
  description.filters.push_back({"PDF", {"pdf"}});
  return description;
}
