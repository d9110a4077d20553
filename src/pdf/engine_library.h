#pragma once
// Writes the embedded engine image to the local folder when the file there is
// missing or differs, loads it and binds every function the worker calls.
#include <span>
#include <string>

#include "error.h"
#include "pdf/pdfium_api.h"

// The folder the library file lives in: the local folder, or Quillora in the
// temporary folder when no local folder can be found.
std::string engine_library_folder();

// Steps 1-4: the folder, the compare and the replace through the .tmp file.
// `image` is the embedded file image (tests pass their own).
Result<std::string> prepare_engine_library(std::span<const unsigned char> image);

// Steps 5-7: dlopen, bind by name, FPDF_InitLibrary once. On success
// pdfium() serves this thread from now on.
Result<const PdfiumApi*> load_engine_library(const std::string& library_path);

// A worker that ends gives the engine back, so a later worker in the same
// process (tests) may take it. Only one worker holds it at a time.
void release_engine_library();
