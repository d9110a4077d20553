// Marks and notes: the user's highlights, underlines, strikeouts and sticky
// notes, kept as ordinary annotations of the held document.
#include "pdf/marks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "pdf/engine_text.h"
#include "pdf/handlers.h"
#include "pdf/mark_order.h"
#include "pdf/page_space.h"
#include "platform/user_name.h"
#include "text.h"
#include "utf8.h"

namespace {

// Side of a new note's square box, in page units. add_note uses it both to build the box and to
// clamp the point so that the box stays on the page.
constexpr float kNoteSize = 20;

const Text kNothingSelected{"nothing selected", "tidak ada yang dipilih"};
const Text kNoteTool{"a note is added with the Note tool", "catatan ditambahkan dengan alat Catatan"};
const Text kNotHighlight{"that is not a highlight", "itu bukan stabilo"};
const Text kNotNote{"that is not a note", "itu bukan catatan"};
// Filled with the annotation index just as the command sent it, counted from zero, unlike the page
// number above.
const Text kAnnotFailed{"PDFium could not find annotation {} of the page",
                        "PDFium tidak dapat menemukan anotasi {} di halaman ini"};
const Text kCreateFailed{"PDFium could not create the annotation", "PDFium tidak dapat membuat anotasi"};
const Text kChangeFailed{"PDFium could not change the annotation", "PDFium tidak dapat mengubah anotasi"};
const Text kRemoveFailed{"PDFium could not remove the annotation", "PDFium tidak dapat menghapus anotasi"};

// Decides which annotations count as user marks. Anything else, such as a link, a popup, a form
// widget or a squiggly underline, gives none; next_page_mark then skips it and delete_mark refuses
// to remove it.
std::optional<MarkKind> mark_kind_of(int subtype) {
  switch (subtype) {
    case FPDF_ANNOT_HIGHLIGHT:
      return MarkKind::Highlight;
    case FPDF_ANNOT_UNDERLINE:
      return MarkKind::Underline;
    case FPDF_ANNOT_STRIKEOUT:
      return MarkKind::Strikeout;
    case FPDF_ANNOT_TEXT:
      return MarkKind::Note;
    default:
      return std::nullopt;
  }
}

// Gives the subtype for a new annotation. add_mark turns a Note away before calling this, so the
// default case there stands for Highlight.
int subtype_of(MarkKind kind) {
  switch (kind) {
    case MarkKind::Underline:
      return FPDF_ANNOT_UNDERLINE;
    case MarkKind::Strikeout:
      return FPDF_ANNOT_STRIKEOUT;
    default:
      return FPDF_ANNOT_HIGHLIGHT;
  }
}

// Puts the edges in ascending order whichever way round they came. The parameters run left,
// bottom, right, top, whereas the helper of the same name in page_text.cpp takes top before
// bottom.
Rect normalised(float left, float bottom, float right, float top) {
  return Rect{std::min(left, right), std::min(bottom, top), std::max(left, right), std::max(bottom, top)};
}

// A string entry, trimmed; none when absent, not text, or blank.
std::optional<std::string> annot_text(FPDF_ANNOTATION annot, const char* key) {
  std::optional<std::string> value = read_engine_string(
      [&](void* buffer, unsigned long length) {
        return pdfium().FPDFAnnot_GetStringValue(annot, key, static_cast<FPDF_WCHAR*>(buffer), length);
      });
  if (!value) return std::nullopt;
  // Trimming comes before the emptiness test, so contents made of spaces alone are reported as
  // absent.
  std::string trimmed = trim_unicode_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// The mark's boxes in the displayed page's space.
std::optional<std::vector<Rect>> mark_rects(FPDF_ANNOTATION annot, MarkKind kind, const PageSpace& space) {
  const PdfiumApi& api = pdfium();
  std::vector<Rect> rects;
  if (kind != MarkKind::Note && api.FPDFAnnot_HasAttachmentPoints(annot)) {
    const std::size_t count = api.FPDFAnnot_CountAttachmentPoints(annot);
    for (std::size_t k = 0; k < count; ++k) {
      FS_QUADPOINTSF q{};
      if (!api.FPDFAnnot_GetAttachmentPoints(annot, k, &q)) break;
      rects.push_back(space.to_displayed(Rect{std::min({q.x1, q.x2, q.x3, q.x4}), std::min({q.y1, q.y2, q.y3, q.y4}),
                                              std::max({q.x1, q.x2, q.x3, q.x4}), std::max({q.y1, q.y2, q.y3, q.y4})}));
    }
  }
  if (!rects.empty()) return rects;
  FS_RECTF rect{};
  if (!api.FPDFAnnot_GetRect(annot, &rect)) return std::nullopt;
  rects.push_back(space.to_displayed(normalised(rect.left, rect.bottom, rect.right, rect.top)));
  return rects;
}

Error engine_error(const Text& text) { return Error(text.str()); }

// Sets a string entry; `M` is refreshed first, so it always holds the time
// of the last change.
Result<void> set_entry(FPDF_ANNOTATION annot, const char* key, const std::string& value) {
  const PdfiumApi& api = pdfium();
  const std::vector<std::uint16_t> now = utf8_to_utf16z(pdf_date_now());
  if (!api.FPDFAnnot_SetStringValue(annot, "M", now.data())) return fail(engine_error(kChangeFailed));
  const std::vector<std::uint16_t> wide = utf8_to_utf16z(value);
  if (!api.FPDFAnnot_SetStringValue(annot, key, wide.data())) return fail(engine_error(kChangeFailed));
  return {};
}

// Writes the box first and M second, the reverse of set_entry. The edges are copied by name
// because FS_RECTF lists top before bottom.
Result<void> set_rect(FPDF_ANNOTATION annot, const Rect& r) {
  const FS_RECTF rect{r.left, r.top, r.right, r.bottom};
  if (!pdfium().FPDFAnnot_SetRect(annot, &rect)) return fail(engine_error(kChangeFailed));
  const std::vector<std::uint16_t> now = utf8_to_utf16z(pdf_date_now());
  if (!pdfium().FPDFAnnot_SetStringValue(annot, "M", now.data())) return fail(engine_error(kChangeFailed));
  return {};
}

// Marks are printed as they are shown: without the Print flag a printer,
// and the engine's own printing, leaves an annotation out.
Result<void> set_printed(FPDF_ANNOTATION annot) {
  const int flags = pdfium().FPDFAnnot_GetFlags(annot);
  if (!pdfium().FPDFAnnot_SetFlags(annot, flags | FPDF_ANNOT_FLAG_PRINT)) return fail(engine_error(kChangeFailed));
  return {};
}

// The engine writes the appearance of every annotation of the page that
// lacks one into the document when it lays out the page's annotations for
// drawing. The page is placed far outside the one-pixel bitmap, so that no
// page object is drawn; the annotation pass itself is not free (on a page of
// thousands of notes it takes seconds), so it runs once per changed page
// before a save, not after every change.
void make_appearances(FPDF_PAGE page) {
  const PdfiumApi& api = pdfium();
  BitmapHandle bitmap(api.FPDFBitmap_CreateEx(1, 1, FPDFBitmap_BGRA, nullptr, 0));
  if (!bitmap) return;
  const FS_MATRIX away{1, 0, 0, 1, -1e6f, -1e6f};
  const FS_RECTF pixel{0, 0, 1, 1};
  api.FPDF_RenderPageBitmapWithMatrix(bitmap.get(), page, &away, &pixel, FPDF_ANNOT);
}

// Alpha is fixed at 255, fully opaque. M is not refreshed here; both callers set the rectangle,
// and with it M, just before.
Result<void> set_color(FPDF_ANNOTATION annot, std::array<std::uint8_t, 3> rgb) {
  if (!pdfium().FPDFAnnot_SetColor(annot, FPDFANNOT_COLORTYPE_Color, rgb[0], rgb[1], rgb[2], 255))
    return fail(engine_error(kChangeFailed));
  return {};
}

// Smallest left and bottom, largest right and top; a NaN coordinate is
// passed over (fmin and fmax give the other operand).
Rect bounding_box(const std::vector<Rect>& rects) {
  const float nan = std::nanf("");
  // Starting from NaN lets the first real coordinate win without a made-up extreme value. Boxes
  // (10,20)-(50,30) and (5,22)-(40,35) give (5,20)-(50,35). An edge that is NaN in all boxes stays
  // NaN, as all four do for an empty list, which add_mark refuses beforehand.
  float left = nan, bottom = nan, right = nan, top = nan;
  for (const Rect& r : rects) {
    left = std::fmin(left, r.left);
    bottom = std::fmin(bottom, r.bottom);
    right = std::fmax(right, r.right);
    top = std::fmax(top, r.top);
  }
  return normalised(left, bottom, right, top);
}

// PDFium appends a created annotation to the end of the page's list, so right after a creation the
// last index is the new one: a count of 4 gives 3. A count of zero or less gives 0.
std::uint64_t last_annot_index(FPDF_PAGE page) {
  const int count = pdfium().FPDFPage_GetAnnotCount(page);
  return count > 0 ? static_cast<std::uint64_t>(count - 1) : 0;
}

PageHandle page_or_error(FPDF_DOCUMENT document, std::uint16_t page, std::optional<Error>& error) {
  PageHandle loaded = load_page(document, page);
  if (!loaded) error = Error(format_text(kPageLoadFailed, page + 1));
  return loaded;
}

// The annotation at the sent index; int-sized indices only.
AnnotHandle annot_at(FPDF_PAGE page, std::uint64_t index) {
  // The comparison is made in 64 bits before the cast to int, so a huge index is refused rather
  // than cut down to some other annotation's. A negative count is taken as 0, which refuses every
  // index.
  if (index >= static_cast<std::uint64_t>(std::max(pdfium().FPDFPage_GetAnnotCount(page), 0))) return nullptr;
  return AnnotHandle(pdfium().FPDFPage_GetAnnot(page, static_cast<int>(index)));
}

Result<std::uint64_t> add_mark(FPDF_DOCUMENT document, const cmd::AddMark& command) {
  if (command.rects.empty()) return fail(kNothingSelected.str());
  std::optional<Error> error;
  PageHandle page = page_or_error(document, command.page, error);
  if (!page) return fail(*error);
  // The rectangles come in the displayed page's space; the file keeps the page's own.
  const PageSpace space(page.get());
  std::vector<Rect> rects;
  rects.reserve(command.rects.size());
  for (const Rect& r : command.rects) rects.push_back(space.to_user(r));
  const Rect box = bounding_box(rects);
  const std::optional<std::string> author = mark_author();
  if (command.kind == MarkKind::Note) return fail(kNoteTool.str());
  AnnotHandle annot(pdfium().FPDFPage_CreateAnnot(page.get(), subtype_of(command.kind)));
  if (!annot) return fail(engine_error(kCreateFailed));
  if (auto done = set_entry(annot.get(), "CreationDate", pdf_date_now()); !done) return fail(done.error());
  if (auto done = set_rect(annot.get(), box); !done) return fail(done.error());
  if (auto done = set_color(annot.get(), command.color); !done) return fail(done.error());
  if (auto done = set_printed(annot.get()); !done) return fail(done.error());
  if (author)
    if (auto done = set_entry(annot.get(), "T", *author); !done) return fail(done.error());
  for (const Rect& r : rects) {
    const FS_QUADPOINTSF quad{r.left, r.top, r.right, r.top, r.left, r.bottom, r.right, r.bottom};
    if (!pdfium().FPDFAnnot_AppendAttachmentPoints(annot.get(), &quad)) return fail(engine_error(kChangeFailed));
  }
  annot.reset();
  return last_annot_index(page.get());
}

Result<std::uint64_t> add_note(FPDF_DOCUMENT document, const cmd::AddNote& command) {
  std::optional<Error> error;
  PageHandle page = page_or_error(document, command.page, error);
  if (!page) return fail(*error);
  const float w = pdfium().FPDF_GetPageWidthF(page.get());
  const float h = pdfium().FPDF_GetPageHeightF(page.get());
  // The point is the note's top-left corner on the displayed page; the box
  // stays on the page where it fits, and the file keeps it in the page's own space.
  const float y = std::clamp(command.y, std::min(kNoteSize, h), h);
  const float x = std::clamp(command.x, 0.0f, std::max(w - kNoteSize, 0.0f));
  const Rect box = PageSpace(page.get()).to_user(normalised(x, y - kNoteSize, x + kNoteSize, y));
  const std::optional<std::string> author = mark_author();
  AnnotHandle annot(pdfium().FPDFPage_CreateAnnot(page.get(), FPDF_ANNOT_TEXT));
  if (!annot) return fail(engine_error(kCreateFailed));
  if (auto done = set_entry(annot.get(), "CreationDate", pdf_date_now()); !done) return fail(done.error());
  if (auto done = set_entry(annot.get(), "Contents", command.text); !done) return fail(done.error());
  if (auto done = set_rect(annot.get(), box); !done) return fail(done.error());
  if (auto done = set_color(annot.get(), {255, 209, 0}); !done) return fail(done.error());
  if (auto done = set_printed(annot.get()); !done) return fail(done.error());
  if (author)
    if (auto done = set_entry(annot.get(), "T", *author); !done) return fail(done.error());
  annot.reset();
  return last_annot_index(page.get());
}

// The page's popup annotations that belong to the mark at `index`: the one
// its /Popup names and any whose /Parent is the mark.
std::vector<int> popups_of(FPDF_PAGE page, FPDF_ANNOTATION mark, int index) {
  const PdfiumApi& api = pdfium();
  std::vector<int> popups;
  if (AnnotHandle linked{api.FPDFAnnot_GetLinkedAnnot(mark, "Popup")};
      linked && api.FPDFAnnot_GetSubtype(linked.get()) == FPDF_ANNOT_POPUP) {
    const int at = api.FPDFPage_GetAnnotIndex(page, linked.get());
    if (at >= 0 && at != index) popups.push_back(at);
  }
  // Finding a parent's index walks the page's whole annotation list, so a
  // parent is compared by its rectangle first: on a page of thousands of
  // popups only those of the mark (or of one lying exactly over it) pay it.
  FS_RECTF mark_rect{};
  const bool has_rect = api.FPDFAnnot_GetRect(mark, &mark_rect);
  const auto same_rect = [&](FPDF_ANNOTATION parent) {
    FS_RECTF rect{};
    if (!has_rect || !api.FPDFAnnot_GetRect(parent, &rect)) return true;  // cannot tell: ask the index
    return rect.left == mark_rect.left && rect.top == mark_rect.top && rect.right == mark_rect.right &&
           rect.bottom == mark_rect.bottom;
  };
  const int count = api.FPDFPage_GetAnnotCount(page);
  for (int i = 0; i < count; ++i) {
    if (i == index || std::ranges::find(popups, i) != popups.end()) continue;
    AnnotHandle other(api.FPDFPage_GetAnnot(page, i));
    if (!other || api.FPDFAnnot_GetSubtype(other.get()) != FPDF_ANNOT_POPUP) continue;
    AnnotHandle parent(api.FPDFAnnot_GetLinkedAnnot(other.get(), "Parent"));
    if (parent && same_rect(parent.get()) && api.FPDFPage_GetAnnotIndex(page, parent.get()) == index)
      popups.push_back(i);
  }
  return popups;
}

// Removes the mark and its popups, whose /Parent would otherwise keep the
// deleted mark and its text in the saved file. Gives the popups' indices as
// they were before the removal.
Result<std::vector<std::uint64_t>> delete_mark(FPDF_DOCUMENT document, const cmd::DeleteMark& command) {
  std::optional<Error> error;
  PageHandle page = page_or_error(document, command.page, error);
  if (!page) return fail(*error);
  AnnotHandle annot = annot_at(page.get(), command.annot_index);
  if (!annot) return fail(format_text(kAnnotFailed, command.annot_index));
  if (!mark_kind_of(pdfium().FPDFAnnot_GetSubtype(annot.get()))) return fail(kNotHighlight.str());
  const int index = pdfium().FPDFPage_GetAnnotIndex(page.get(), annot.get());
  if (index < 0) return fail(format_text(kAnnotFailed, command.annot_index));
  std::vector<int> popups = popups_of(page.get(), annot.get(), index);
  annot.reset();  // the handle is given back before its annotation goes
  std::vector<int> doomed = popups;
  doomed.push_back(index);
  std::ranges::sort(doomed, std::greater<>());  // from the last, so the others keep their places
  for (int at : doomed)
    if (!pdfium().FPDFPage_RemoveAnnot(page.get(), at)) return fail(engine_error(kRemoveFailed));
  std::ranges::sort(popups);
  return std::vector<std::uint64_t>(popups.begin(), popups.end());
}

Result<void> edit_note(FPDF_DOCUMENT document, const cmd::EditNote& command) {
  std::optional<Error> error;
  PageHandle page = page_or_error(document, command.page, error);
  if (!page) return fail(*error);
  AnnotHandle annot = annot_at(page.get(), command.annot_index);
  if (!annot) return fail(format_text(kAnnotFailed, command.annot_index));
  if (pdfium().FPDFAnnot_GetSubtype(annot.get()) != FPDF_ANNOT_TEXT) return fail(kNotNote.str());
  if (auto done = set_entry(annot.get(), "Contents", command.text); !done) return done;
  if (auto done = set_printed(annot.get()); !done) return done;
  annot.reset();
  return {};
}

// Ends all four changing commands. The page is read again whether the change worked or failed, so
// the reply shows its marks as they now stand. This matters after a removal, which moves later
// annotations down by one: with index 3 gone, the old index 4 is 3. A document no longer found
// gives an empty list.
void send_marks_changed(EngineWorker& worker, DocId doc, std::uint16_t page,
                        std::expected<reply::MarkOutcome, std::string> outcome) {
  const OpenDocument* open = worker.find(doc);
  std::vector<MarkRecord> marks = open ? list_page_marks(open->handle(), page) : std::vector<MarkRecord>{};
  worker.send_reply(reply::MarksChanged{std::move(marks), std::move(outcome), doc, page});
}

template <class T>
std::expected<reply::MarkOutcome, std::string> outcome_of(const Result<T>& result, MarkChange change,
                                                          std::uint64_t index) {
  // The index is dropped on failure, which is why callers may pass a placeholder 0 from value_or.
  if (!result) return std::unexpected(result.error().to_string());
  return reply::MarkOutcome{change, index};
}

}  // namespace

std::string pdf_date_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The text takes 23 characters: 2 for the prefix, 14 digits and 7 for the zone. With the
  // terminator that is 24 of the 32 bytes.
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "D:%Y%m%d%H%M%SZ00'00'", &utc);
  return buffer;
}

std::optional<std::string> mark_author() {
  std::optional<std::string> name = user_name_variable();
  if (!name || name->empty() || !is_valid_utf8(*name)) return std::nullopt;
  return name;
}

std::optional<MarkRecord> next_page_mark(FPDF_PAGE page, const PageSpace& space, int& index) {
  const PdfiumApi& api = pdfium();
  const int count = api.FPDFPage_GetAnnotCount(page);
  while (index < count) {
    const int at = index++;
    AnnotHandle annot(api.FPDFPage_GetAnnot(page, at));
    if (!annot) {
      index = count;  // the walk stops at the first index without an annotation
      return std::nullopt;
    }
    const std::optional<MarkKind> kind = mark_kind_of(api.FPDFAnnot_GetSubtype(annot.get()));
    if (!kind) continue;
    std::optional<std::vector<Rect>> rects = mark_rects(annot.get(), *kind, space);
    if (!rects) continue;
    return MarkRecord{std::move(*rects), annot_text(annot.get(), "Contents"), annot_text(annot.get(), "T"),
                      static_cast<std::uint64_t>(at), *kind};
  }
  return std::nullopt;
}

std::vector<MarkRecord> list_page_marks(FPDF_DOCUMENT document, std::uint16_t page) {
  std::vector<MarkRecord> marks;
  PageHandle loaded = load_page(document, page);
  if (!loaded) return marks;
  const PageSpace space(loaded.get());
  int index = 0;
  while (std::optional<MarkRecord> mark = next_page_mark(loaded.get(), space, index)) marks.push_back(std::move(*mark));
  return marks;
}

void make_missing_appearances(OpenDocument& document) {
  for (const std::uint16_t index : document.pages_without_appearances)
    if (PageHandle page = load_page(document.handle(), index)) make_appearances(page.get());
  document.pages_without_appearances.clear();
}

void handle_add_mark(EngineWorker& worker, cmd::AddMark command) {
  OpenDocument& document = *worker.find(command.doc);
  Result<std::uint64_t> added = add_mark(document.handle(), command);
  if (added) document.pages_without_appearances.insert(command.page);
  send_marks_changed(worker, command.doc, command.page, outcome_of(added, MarkChange::Added, added.value_or(0)));
}

void handle_add_note(EngineWorker& worker, cmd::AddNote command) {
  OpenDocument& document = *worker.find(command.doc);
  Result<std::uint64_t> added = add_note(document.handle(), command);
  if (added) document.pages_without_appearances.insert(command.page);
  send_marks_changed(worker, command.doc, command.page, outcome_of(added, MarkChange::Added, added.value_or(0)));
}

void handle_delete_mark(EngineWorker& worker, cmd::DeleteMark command) {
  Result<std::vector<std::uint64_t>> removed = delete_mark(worker.find(command.doc)->handle(), command);
  std::expected<reply::MarkOutcome, std::string> outcome = outcome_of(removed, MarkChange::Removed, command.annot_index);
  if (outcome) outcome->also_removed = std::move(*removed);
  send_marks_changed(worker, command.doc, command.page, std::move(outcome));
}

void handle_edit_note(EngineWorker& worker, cmd::EditNote command) {
  OpenDocument& document = *worker.find(command.doc);
  Result<void> edited = edit_note(document.handle(), command);
  if (edited) document.pages_without_appearances.insert(command.page);
  send_marks_changed(worker, command.doc, command.page, outcome_of(edited, MarkChange::Edited, command.annot_index));
}

void handle_list_page_marks(EngineWorker& worker, cmd::ListPageMarks command) {
  std::vector<MarkRecord> marks = list_page_marks(worker.find(command.doc)->handle(), command.page);
  worker.send_reply(reply::PageMarks{std::move(marks), command.doc, command.page});
}

void handle_list_all_marks(EngineWorker& worker, cmd::ListAllMarks command) {
  FPDF_DOCUMENT document = worker.find(command.doc)->handle();
  std::vector<DocumentMark> all;
  const std::uint16_t count = page_count(document);
  // The counter has the same 16-bit type as the count and stops on reaching it, so it cannot wrap
  // even at 65,535 pages.
  for (std::uint16_t page = 0; page < count; ++page) {
    const std::size_t first = all.size();
    for (MarkRecord& mark : list_page_marks(document, page)) all.push_back(DocumentMark{page, std::move(mark)});
    // Sorts just the part this page added. Earlier pages stay untouched, so the list keeps page
    // order first and reading order within a page.
    std::stable_sort(all.begin() + static_cast<std::ptrdiff_t>(first), all.end(), compare_mark_reading_order);
  }
  worker.send_reply(reply::AllMarks{std::move(all), command.doc});
}
