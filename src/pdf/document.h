#pragma once
// An open document as the worker holds it: the engine document, what it reads
// from (an open file, or the bytes it was loaded from) and its form-fill
// environment when it has a form.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "error.h"
#include "pdf/pdfium_handles.h"
#include "pdf/search_text.h"
#include "platform/durable_file.h"
#include "platform/file_identity.h"

// The open file the engine reads on demand through its block reader.
class DocumentFile {
 public:
  ~DocumentFile();
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  // The error is "<path>: <system error>".
  static Result<std::unique_ptr<DocumentFile>> open(const std::string& path);
  FPDF_FILEACCESS* access() { return &access_; }
  // The file as it was when opened.
  const FileIdentity& identity() const { return identity_; }

 private:
  DocumentFile() = default;
  static int read_block(void* param, unsigned long position, unsigned char* buffer, unsigned long size);
  int fd_ = -1;
  FPDF_FILEACCESS access_{};
  FileIdentity identity_;
};

struct OpenDocument {
  // Members are released bottom-up: the form-fill environment first, then
  // the document, then what it reads from.
  std::unique_ptr<DocumentFile> file;
  std::vector<unsigned char> bytes;  // for a document loaded from memory
  std::unique_ptr<FPDF_FORMFILLINFO> form_info;  // must outlive the environment
  DocumentHandle document;
  FormHandle form;
  bool form_refused = false;  // its field tree is unsafe for PDFium's form layer
  bool form_empty = false;    // its form lists no field, so there is nothing to fill
  // Text that searches read; it goes with the document on close or reload.
  SearchTextCache search_text;
  // Pages rendered at page size at least once: only a page's first image
  // may come first as a quick preview.
  std::unordered_set<std::uint16_t> pages_rendered;
  // Pages whose new or changed marks may have no appearance stream yet: the
  // page's next drawing makes them, and a save makes them first (readers that
  // draw only appearance streams need them in the file).
  std::unordered_set<std::uint16_t> pages_without_appearances;

  FPDF_DOCUMENT handle() const { return document.get(); }
  FPDF_FORMHANDLE form_handle() const { return form.get(); }
};

// A failed load: the engine's error code (1 ... 6) and its text.
struct LoadError {
  unsigned long code = FPDF_ERR_UNKNOWN;
  std::string text() const;
};

// Loads from an open file / from bytes (which the document then owns).
std::expected<std::unique_ptr<OpenDocument>, LoadError> load_document(std::unique_ptr<DocumentFile> file,
                                                                     const std::optional<std::string>& password);
std::expected<std::unique_ptr<OpenDocument>, LoadError> load_document_from_memory(
    std::vector<unsigned char> bytes, const std::optional<std::string>& password);

// The text of a save that the engine itself failed.
std::string engine_save_failure();
// Saves the whole document into memory (FPDF_SaveAsCopy, flags 0).
Result<std::vector<unsigned char>> save_document_to_memory(FPDF_DOCUMENT document);
// Saves the whole document into a file being replaced (FPDF_SaveAsCopy,
// flags 0). False when the engine failed or a write did (out.write_error()).
bool save_document_to_file(FPDF_DOCUMENT document, FileReplacement& out);

// Pages of a document as 16-bit indices: a larger document shows its first
// 65,535 pages.
std::uint16_t page_count(FPDF_DOCUMENT document);
// A page number or count in the protocol's 16 bits, held at 65,535 rather
// than wrapped.
std::uint16_t saturate_page_index(int value);
// Loads a page when the index is below the page count.
PageHandle load_page(FPDF_DOCUMENT document, std::uint16_t page);
