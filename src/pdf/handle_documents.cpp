// Open, Close and Save: bringing documents into the worker and out again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pdf/form_tree_check.h"
#include "pdf/handlers.h"
#include "pdf/marks.h"
#include "pdf/outline.h"
#include "platform/durable_file.h"
#include "platform/file_identity.h"
#include "text.h"
#include "utf8.h"
#include "startup_profile.h"

namespace {

const Text kFileChanged{"the file was changed by another program since it was opened",
                        "berkas telah diubah oleh program lain sejak dibuka"};
const Text kSaveAdvice{"Is it open in another program, or read-only? Save a copy instead (Ctrl+Shift+S).",
                       "Apakah sedang dibuka program lain, atau hanya-baca? Simpan salinan saja (Ctrl+Shift+S)."};

// Every page's size in points, read from its page dictionary without
// parsing its content: the same page object a load builds, so the sizes are
// the loaded pages' own and the list ends where a load would fail first.
std::vector<PageSize> read_page_sizes(FPDF_DOCUMENT document) {
  std::vector<PageSize> sizes;
  const std::uint16_t count = page_count(document);
  sizes.reserve(count);
  for (std::uint16_t index = 0; index < count; ++index) {
    FS_SIZEF size{};
    if (!pdfium().FPDF_GetPageSizeByIndexF(document, index, &size)) break;
    sizes.push_back({size.width, size.height});
  }
  return sizes;
}

FormKind form_kind_of(const OpenDocument& open) {
  if (open.form_handle() == nullptr) return FormKind::None;
  switch (pdfium().FPDF_GetFormType(open.handle())) {
    case FORMTYPE_ACRO_FORM:
      return open.form_empty ? FormKind::None : FormKind::AcroForm;
    case FORMTYPE_XFA_FULL:
    case FORMTYPE_XFA_FOREGROUND:
      return FormKind::Xfa;
    default:
      return FormKind::None;
  }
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

// What went wrong with the file, in the form the user sees: a copy names the
// chosen path, an in-place save its temporary file, or (when the rename
// failed) the document with the advice to save a copy.
std::string file_failure(const cmd::Save& command, const ReplaceError& error) {
  if (!command.in_place) return to_valid_utf8(command.path) + ": " + system_error_text(error.code);
  if (error.step == ReplaceError::Step::Write)
    return to_valid_utf8(error.temporary) + ": " + system_error_text(error.code);
  return to_valid_utf8(command.path) + ": " + system_error_text(error.code) + ". " + kSaveAdvice.str();
}

// The engine writes straight into a new file beside the target, which
// replaces the target only once it is whole and on disk. The held document
// goes on reading its own file, which stays open even when a copy replaces
// it under another spelling of its path.
std::optional<std::string> save(EngineWorker& worker, OpenDocument& open, const cmd::Save& command) {
  const std::optional<std::string> password = worker.passwords[command.doc];
  auto out = FileReplacement::begin(command.path);
  if (!out) return file_failure(command, out.error());
  make_missing_appearances(open);
  if (!save_document_to_file(open.handle(), *out)) {
    if (out->write_error() != 0)
      return file_failure(command, {ReplaceError::Step::Write, out->write_error(), out->temporary()});
    return engine_save_failure();
  }
  if (auto done = out->commit(); !done) return file_failure(command, done.error());
  if (!command.in_place) return std::nullopt;

  // The file at the path is ours again, whether or not it loads.
  auto reloaded = reopen(command.path, password);
  if (!reloaded) {
    if (auto written = file_identity_at(command.path)) worker.file_identities[command.doc] = *written;
    return reloaded.error();
  }
  worker.file_identities[command.doc] = (*reloaded)->file->identity();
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
  startup_step(StartupStep::DocumentLoaded);
  OpenDocument& open = **loaded;
  FPDF_DOCUMENT document = open.handle();

  reply::Opened opened;
  opened.page_sizes = read_page_sizes(document);
  startup_step(StartupStep::PageSizesRead);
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
  worker.file_identities[command.doc] = worker.documents[command.doc]->file->identity();
  worker.send_reply(std::move(opened));
  startup_step(StartupStep::DocumentOpened);
}

void handle_close(EngineWorker& worker, cmd::Close command) {
  worker.documents.erase(command.doc);
  worker.passwords.erase(command.doc);
  worker.file_identities.erase(command.doc);
}

void handle_save(EngineWorker& worker, cmd::Save command) {
  // Another program's file at the document's path is never overwritten
  // with this document: the marks stay unsaved, for a copy.
  if (command.in_place && file_identity_at(command.path) != worker.file_identities[command.doc]) {
    reply::Saved refused{std::move(command.path), kFileChanged.str(), command.doc, true};
    refused.file_changed = true;
    worker.send_reply(std::move(refused));
    return;
  }
  std::optional<std::string> error = save(worker, *worker.find(command.doc), command);
  worker.send_reply(reply::Saved{std::move(command.path), std::move(error), command.doc, command.in_place});
}
