#include "pdf/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pdf/form_tree_check.h"
#include "text.h"
#include "utf8.h"

DocumentFile::~DocumentFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<DocumentFile>> DocumentFile::open(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer and freezes every
  // tab; only a regular file is read, and then with blocking reads again.
  // Messages are text: a name that is not UTF-8 is shown with U+FFFD.
  const std::string name = to_valid_utf8(path);
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(system_error(errno).context(name));
  auto refuse = [&](Error why) {
    ::close(fd);
    return fail(std::move(why).context(name));
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(system_error(errno));
  // A folder (dropped on the window, say), a FIFO or a device is no document.
  if (S_ISDIR(st.st_mode)) return refuse(system_error(EISDIR));
  if (!S_ISREG(st.st_mode)) return refuse(Error(Text{"not a regular file", "bukan berkas biasa"}.str()));
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return refuse(system_error(errno));
  std::unique_ptr<DocumentFile> file(new DocumentFile());
  file->fd_ = fd;
  file->identity_ = file_identity(st);
  off_t end = ::lseek(fd, 0, SEEK_END);
  file->access_.m_FileLen = end < 0 ? 0 : static_cast<unsigned long>(end);
  file->access_.m_GetBlock = &DocumentFile::read_block;
  file->access_.m_Param = file.get();
  return file;
}

// Answers 1 only when all of the requested bytes were read, and 0 on a read error or when the file
// ends first. pread takes its own offset, so the position that open() left at the end of the file
// does not matter.
int DocumentFile::read_block(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
  auto* self = static_cast<DocumentFile*>(param);
  unsigned long done = 0;
  while (done < size) {
    // A short read goes on where it stopped: with size 4096 and 1000 bytes read, the next call
    // asks for 3096 bytes at position + 1000.
    ssize_t got = ::pread(self->fd_, buffer + done, size - done, static_cast<off_t>(position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;
    done += static_cast<unsigned long>(got);
  }
  return 1;
}

std::string LoadError::text() const {
  switch (code) {
    case FPDF_ERR_FILE:
      return Text{"PDFium could not find or open the file", "PDFium tidak dapat menemukan atau membuka berkas"}.str();
    case FPDF_ERR_FORMAT:
      return Text{"This file is not a PDF, or it is damaged.", "Berkas ini bukan PDF, atau rusak."}.str();
    case FPDF_ERR_PASSWORD:
      return Text{"the password is wrong", "kata sandi salah"}.str();
    case FPDF_ERR_SECURITY:
      return Text{"PDFium does not support this document's security scheme",
                  "PDFium tidak mendukung skema keamanan dokumen ini"}
          .str();
    case FPDF_ERR_PAGE:
      return Text{"PDFium could not read a page of the document", "PDFium tidak dapat membaca halaman dokumen"}.str();
    default:
      return Text{"PDFium reported an unknown error", "PDFium melaporkan galat yang tidak dikenal"}.str();
  }
}

namespace {

// Call this straight after the failed load, before another engine call can replace the code. A
// value outside 1 to 6, such as 0, becomes FPDF_ERR_UNKNOWN, so a failed load is never reported
// with a success code.
unsigned long last_load_error() {
  unsigned long code = pdfium().FPDF_GetLastError();
  return code >= 1 && code <= 6 ? code : FPDF_ERR_UNKNOWN;
}

// Every loaded document gets a form-fill environment; a document without a
// form gives it up again, and one whose field tree would hang PDFium's form
// loader never gets one.
void attach_form(OpenDocument& open, const std::optional<std::string>& password) {
  if (pdfium().FPDF_GetFormType(open.handle()) != FORMTYPE_NONE && refuse_unsafe_form(open, password)) return;
  open.form_info = std::make_unique<FPDF_FORMFILLINFO>();
  open.form_info->version = 2;
  open.form.reset(pdfium().FPDFDOC_InitFormFillEnvironment(open.handle(), open.form_info.get()));
  // The form type is asked again once the environment exists. Without a form only the environment
  // is dropped; form_info stays allocated.
  if (open.form && pdfium().FPDF_GetFormType(open.handle()) == FORMTYPE_NONE) open.form.reset();
}

// A missing password becomes null, while an empty one is passed as an empty string. The pointer
// borrows from the optional's string and must not outlive it.
const char* password_arg(const std::optional<std::string>& password) {
  return password ? password->c_str() : nullptr;
}

}  // namespace

std::expected<std::unique_ptr<OpenDocument>, LoadError> load_document(std::unique_ptr<DocumentFile> file,
                                                                     const std::optional<std::string>& password) {
  auto open = std::make_unique<OpenDocument>();
  open->file = std::move(file);
  open->document.reset(pdfium().FPDF_LoadCustomDocument(open->file->access(), password_arg(password)));
  // The code is read before the half-built OpenDocument is released on return.
  if (!open->document) return std::unexpected(LoadError{last_load_error()});
  attach_form(*open, password);
  return open;
}

std::expected<std::unique_ptr<OpenDocument>, LoadError> load_document_from_memory(
    std::vector<unsigned char> bytes, const std::optional<std::string>& password) {
  auto open = std::make_unique<OpenDocument>();
  open->bytes = std::move(bytes);
  // PDFium reads from this buffer without copying it, so the bytes are moved into place before
  // data() is taken, and the vector must not be resized while the document is open.
  open->document.reset(pdfium().FPDF_LoadMemDocument64(open->bytes.data(), open->bytes.size(), password_arg(password)));
  if (!open->document) return std::unexpected(LoadError{last_load_error()});
  attach_form(*open, password);
  return open;
}

namespace {
// A FPDF_FILEWRITE followed by the buffer it fills.
struct MemoryWriter {
  FPDF_FILEWRITE header{1, &MemoryWriter::append_write_block};
  std::vector<unsigned char> bytes;

  static int append_write_block(FPDF_FILEWRITE* self, const void* data, unsigned long size) {
    auto* writer = reinterpret_cast<MemoryWriter*>(self);
    const auto* begin = static_cast<const unsigned char*>(data);
    // No exception may unwind through the engine's frames: a buffer that
    // cannot grow fails the save instead.
    try {
      writer->bytes.insert(writer->bytes.end(), begin, begin + size);
    } catch (...) {
      return 0;
    }
    return 1;
  }
};
static_assert(offsetof(MemoryWriter, header) == 0);
}  // namespace

std::string engine_save_failure() {
  return Text{"PDFium could not save the document", "PDFium tidak dapat menyimpan dokumen"}.str();
}

Result<std::vector<unsigned char>> save_document_to_memory(FPDF_DOCUMENT document) {
  MemoryWriter writer;
  if (!pdfium().FPDF_SaveAsCopy(document, &writer.header, 0)) return fail(engine_save_failure());
  return std::move(writer.bytes);
}

namespace {
// A FPDF_FILEWRITE that streams into a file being replaced. It never throws
// through the engine: a failed write answers 0, which ends the save.
struct ReplacementWriter {
  FPDF_FILEWRITE header{1, &ReplacementWriter::write_block};
  FileReplacement* out = nullptr;

  static int write_block(FPDF_FILEWRITE* self, const void* data, unsigned long size) {
    return reinterpret_cast<ReplacementWriter*>(self)->out->write(data, size) ? 1 : 0;
  }
};
static_assert(offsetof(ReplacementWriter, header) == 0);
}  // namespace

bool save_document_to_file(FPDF_DOCUMENT document, FileReplacement& out) {
  ReplacementWriter writer;
  writer.out = &out;
  // The engine's result alone does not decide: a write error recorded in out also makes the answer
  // false.
  return pdfium().FPDF_SaveAsCopy(document, &writer.header, 0) != 0 && out.write_error() == 0;
}

std::uint16_t page_count(FPDF_DOCUMENT document) {
  return saturate_page_index(pdfium().FPDF_GetPageCount(document));
}

std::uint16_t saturate_page_index(int value) {
  // Cut, the count of a 65,536-page file would read as 0 pages.
  return static_cast<std::uint16_t>(std::clamp(value, 0, 65535));
}

PageHandle load_page(FPDF_DOCUMENT document, std::uint16_t page) {
  // Indices start at 0, so an index equal to the count is already outside: of 3 pages, 2 is the
  // last that loads.
  if (page >= page_count(document)) return nullptr;
  return PageHandle(pdfium().FPDF_LoadPage(document, page));
}
