// Open, Close and Save: bringing documents into the worker and out again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pdf/form_tree_check.h"
#include "pdf/handlers.h"
#include "pdf/outline.h"
#include "text.h"
#include "utf8.h"

namespace {

const Text kSaveAdvice{"Is it open in another program, or read-only? Save a copy instead (Ctrl+Shift+S).",
                       "Apakah sedang dibuka program lain, atau hanya-baca? Simpan salinan saja (Ctrl+Shift+S)."};

std::vector<PageSize> read_page_sizes(FPDF_DOCUMENT document) {
  std::vector<PageSize> sizes;
  const std::uint16_t count = page_count(document);
  sizes.reserve(count);
  for (std::uint16_t index = 0; index < count; ++index) {
    PageHandle page = load_page(document, index);
    if (!page) break;  // the list ends before the first page that cannot be loaded
    sizes.push_back({pdfium().FPDF_GetPageWidthF(page.get()), pdfium().FPDF_GetPageHeightF(page.get())});
  }
  return sizes;
}

FormKind form_kind_of(const OpenDocument& open) {
  if (open.form_handle() == nullptr) return FormKind::None;
  switch (pdfium().FPDF_GetFormType(open.handle())) {
    case FORMTYPE_ACRO_FORM:
      return FormKind::AcroForm;
    case FORMTYPE_XFA_FULL:
    case FORMTYPE_XFA_FOREGROUND:
      return FormKind::Xfa;
    default:
      return FormKind::None;
  }
}

struct WriteOptions {
  bool sync = false;                // flush to disk before closing
  std::optional<mode_t> mode;       // permission bits the file takes
  bool remove_on_failure = false;   // a partial file is removed
};

// Writes bytes to a file, created or truncated. 0 or an errno value.
int write_bytes(const std::string& path, const std::vector<unsigned char>& bytes, WriteOptions options) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, options.mode.value_or(0666));
  if (fd < 0) return errno;
  const std::optional<mode_t>& mode = options.mode;
  const bool sync = options.sync;
  int err = 0;
  if (mode && ::fchmod(fd, *mode) != 0) err = errno;
  std::size_t offset = 0;
  while (err == 0 && offset < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + offset, bytes.size() - offset);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) err = errno;
    else offset += static_cast<std::size_t>(put);
  }
  if (err == 0 && sync && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0 && options.remove_on_failure) ::unlink(path.c_str());
  return err;
}

// Opens and loads a file the way Open does; the error is its text.
std::expected<std::unique_ptr<OpenDocument>, std::string> reopen(const std::string& path,
                                                                const std::optional<std::string>& password) {
  auto file = DocumentFile::open(path);
  if (!file) return std::unexpected(file.error().to_string());
  auto loaded = load_document(std::move(*file), password);
  if (!loaded) return std::unexpected(loaded.error().text());
  return std::move(*loaded);
}

std::optional<std::string> save(EngineWorker& worker, OpenDocument& open, const cmd::Save& command) {
  const std::optional<std::string> password = worker.passwords[command.doc];
  auto bytes = save_document_to_memory(open.handle());
  if (!bytes) return bytes.error().to_string();

  // A copy over the very file the document reads (another spelling of its
  // path) must not truncate it under the engine: it goes through a
  // temporary file and a rename, and the document keeps reading the old one.
  const bool over_own_file = !command.in_place && open.file && open.file->is_same_file(command.path);
  if (!command.in_place && !over_own_file) {
    if (int err = write_bytes(command.path, *bytes, {}); err != 0)
      return system_error(err).context(to_valid_utf8(command.path)).to_string();
    return std::nullopt;
  }

  // In place: a temporary file beside the document, flushed to disk before it
  // replaces the document, so a crash never leaves a truncated file. It keeps
  // the permission bits of the file it replaces.
  const std::string temporary = command.path + ".quillora-tmp";
  std::optional<mode_t> mode;
  if (struct stat st {}; ::stat(command.path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  if (int err = write_bytes(temporary, *bytes, {.sync = true, .mode = mode, .remove_on_failure = true}); err != 0) {
    return system_error(err).context(to_valid_utf8(temporary)).to_string();
  }
  if (::rename(temporary.c_str(), command.path.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    const std::string failure = to_valid_utf8(command.path) + ": " + system_error_text(err);
    // Saving a copy instead is the advice only when the user saved in place.
    return over_own_file ? failure : failure + ". " + kSaveAdvice.str();
  }
  if (over_own_file) return std::nullopt;
  auto reloaded = reopen(command.path, password);
  if (!reloaded) return reloaded.error();
  // The old document (and its file handle) is released here.
  worker.documents[command.doc] = std::move(*reloaded);
  return std::nullopt;
}

}  // namespace

void handle_open(EngineWorker& worker, cmd::Open command) {
  auto file = DocumentFile::open(command.path);
  if (!file) {
    worker.send_reply(reply::OpenFailed{file.error().to_string(), command.doc});
    return;
  }
  auto loaded = load_document(std::move(*file), command.password);
  if (!loaded) {
    if (loaded.error().code == FPDF_ERR_PASSWORD) {
      worker.send_reply(reply::NeedPassword{std::move(command.path), command.doc, command.password.has_value()});
    } else {
      worker.send_reply(reply::OpenFailed{loaded.error().text(), command.doc});
    }
    return;
  }
  OpenDocument& open = **loaded;
  FPDF_DOCUMENT document = open.handle();

  reply::Opened opened;
  opened.page_sizes = read_page_sizes(document);
  if (FPDF_BOOKMARK first = pdfium().FPDFBookmark_GetFirstChild(document, nullptr))
    flatten_outline(document, first, 0, opened.outline);
  opened.form_kind = form_kind_of(open);
  if (open.form_refused) opened.notice = form_refused_notice();
  opened.info.title = read_document_info(document, "Title");
  opened.info.author = read_document_info(document, "Author");
  opened.info.subject = read_document_info(document, "Subject");
  opened.info.creator = read_document_info(document, "Creator");
  opened.info.producer = read_document_info(document, "Producer");
  opened.doc = command.doc;

  worker.documents[command.doc] = std::move(*loaded);  // an earlier entry is closed
  worker.passwords[command.doc] = std::move(command.password);
  worker.send_reply(std::move(opened));
}

void handle_close(EngineWorker& worker, cmd::Close command) {
  worker.documents.erase(command.doc);
  worker.passwords.erase(command.doc);
}

void handle_save(EngineWorker& worker, cmd::Save command) {
  std::optional<std::string> error = save(worker, *worker.find(command.doc), command);
  worker.send_reply(reply::Saved{std::move(command.path), std::move(error), command.doc, command.in_place});
}
