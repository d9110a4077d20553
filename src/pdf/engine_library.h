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

// The library file, open: the very file that was compared with the image or
// written from it, so that what is loaded is what was checked.
class PreparedLibrary {
 public:
  // Takes ownership of `fd` (closed on destruction).
  PreparedLibrary(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PreparedLibrary();
  PreparedLibrary(PreparedLibrary&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }
  PreparedLibrary& operator=(PreparedLibrary&& other) noexcept;
  PreparedLibrary(const PreparedLibrary&) = delete;
  PreparedLibrary& operator=(const PreparedLibrary&) = delete;

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// The folder (which must be this user's and writable by nobody else), the
// compare, and the replace through a temporary file of this copy's own.
// `image` is the embedded file image (tests pass their own).
Result<PreparedLibrary> prepare_engine_library(std::span<const unsigned char> image);

// dlopen of the prepared descriptor, bind by name, FPDF_InitLibrary once. On
// success pdfium() serves this thread from now on.
Result<const PdfiumApi*> load_engine_library(const PreparedLibrary& library);

// A worker that ends gives the engine back, so a later worker in the same
// process (tests) may take it. Only one worker holds it at a time.
void release_engine_library();
