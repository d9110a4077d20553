#pragma once
// The records that cross between the user-interface thread and the engine
// worker. Each is a plain value that owns its texts and lists and is moved
// into a channel whole. Tag order of the variants is the protocol's order.
//
// Geometry: page space is the displayed page (after the file's crop box and
// /Rotate) in PDF points, origin at its bottom-left corner, y upward; it spans
// the page size the engine reports. A Rect is (left, bottom, right, top),
// normalised by the worker. Rotation is degrees
// clockwise. RenderPage's width is in physical pixels after rotation. A
// snapshot area is four fractions of the displayed page, y downward.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/printer_dc.h"

// The error a command about a document the worker no longer holds is
// answered with (a save, a form field, a print).
inline constexpr const char* kDocumentClosed = "document closed";

using DocId = std::uint64_t;
using Path = std::string;  // a Linux path: bytes, echoed exactly as sent

struct Rect {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool operator==(const Rect&) const = default;
};

enum class RenderKind : std::uint8_t { Page = 0, Thumbnail = 1 };
enum class MarkKind : std::uint8_t { Highlight = 0, Underline = 1, Strikeout = 2, Note = 3 };
enum class MarkChange : std::uint8_t { Added = 0, Removed = 1, Edited = 2 };
enum class FormKind : std::uint8_t { AcroForm = 0, Xfa = 1, None = 2 };

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;  // R, G, B, A; rows top to bottom; width*height*4
};

struct DocumentInfo {
  std::optional<std::string> title, author, subject, creator, producer;
  bool operator==(const DocumentInfo&) const = default;
};

struct OutlineEntry {
  std::string title;
  std::uint64_t depth = 0;
  std::optional<std::uint16_t> page;
  bool operator==(const OutlineEntry&) const = default;
};

struct SearchHit {
  std::vector<Rect> rects;
  std::uint16_t page = 0;
};

struct PageChar {
  std::optional<Rect> box;  // only for a character with a box of positive size
  std::uint32_t code = 0;   // a Unicode scalar value
};

struct MarkRecord {
  std::vector<Rect> rects;
  std::optional<std::string> contents;
  std::optional<std::string> author;
  std::uint64_t annot_index = 0;
  MarkKind kind = MarkKind::Highlight;
};

struct DocumentMark {
  std::uint16_t page = 0;
  MarkRecord mark;
};

struct FormChoice {
  std::optional<std::uint64_t> selected;
  std::vector<std::string> options;
  bool list_box = false;
};
struct FormText {
  std::string value;
  bool multiline = false;
  bool password = false;
};
struct FormCheckbox {
  bool checked = false;
};
struct FormRadio {
  bool on = false;
};
using FormValue = std::variant<FormChoice, FormText, FormCheckbox, FormRadio>;

struct FormField {
  FormValue value;
  std::string name;
  std::uint64_t annot_index = 0;
  Rect rect;
  bool read_only = false;
};

struct EditToggle {};
struct EditChoose {
  std::uint64_t option = 0;
};
struct EditText {
  std::string text;
};
using FormFieldEdit = std::variant<EditToggle, EditChoose, EditText>;

struct PrintJob {
  DocId doc = 0;
  PrinterDc printer_dc;  // owned by the worker once sent; it always deletes it
  std::vector<std::uint16_t> pages;
  std::string job_name;
};

struct PageSize {
  float width = 0;
  float height = 0;
  bool operator==(const PageSize&) const = default;
};

namespace cmd {
struct Open {
  DocId doc = 0;
  std::optional<std::string> password;
  Path path;
};
struct Close {
  DocId doc = 0;
};
struct RenderPage {
  RenderKind kind = RenderKind::Page;
  std::uint16_t page = 0;
  std::uint16_t rotation = 0;
  std::uint32_t width = 0;
  DocId doc = 0;
  std::uint64_t serial = 0;
};
struct Search {
  bool match_case = false;
  DocId doc = 0;
  std::string query;
};
struct PageText {
  std::uint16_t page = 0;
  DocId doc = 0;
};
struct PageChars {
  std::uint16_t page = 0;
  DocId doc = 0;
};
struct Snapshot {
  std::uint16_t page = 0;
  std::uint16_t rotation = 0;
  DocId doc = 0;
  std::array<float, 4> area{};  // x0, y0, x1, y1
};
struct Print {
  PrintJob job;
};
struct AddMark {
  std::array<std::uint8_t, 3> color{};
  MarkKind kind = MarkKind::Highlight;
  std::uint16_t page = 0;
  DocId doc = 0;
  std::vector<Rect> rects;
};
struct DeleteMark {
  std::uint16_t page = 0;
  DocId doc = 0;
  std::uint64_t annot_index = 0;
};
struct ListPageMarks {
  std::uint16_t page = 0;
  DocId doc = 0;
};
struct AddNote {
  std::uint16_t page = 0;
  float x = 0;
  float y = 0;
  DocId doc = 0;
  std::string text;
};
struct EditNote {
  std::uint16_t page = 0;
  DocId doc = 0;
  std::uint64_t annot_index = 0;
  std::string text;
};
struct ListAllMarks {
  DocId doc = 0;
};
struct ListFormFields {
  std::uint16_t page = 0;
  DocId doc = 0;
};
struct SetFormField {
  std::uint16_t page = 0;
  DocId doc = 0;
  std::uint64_t annot_index = 0;
  FormFieldEdit edit;
};
struct Save {
  bool in_place = false;
  DocId doc = 0;
  Path path;
};
}  // namespace cmd

using EngineCommand =
    std::variant<cmd::Open, cmd::Close, cmd::RenderPage, cmd::Search, cmd::PageText, cmd::PageChars, cmd::Snapshot,
                 cmd::Print, cmd::AddMark, cmd::DeleteMark, cmd::ListPageMarks, cmd::AddNote, cmd::EditNote,
                 cmd::ListAllMarks, cmd::ListFormFields, cmd::SetFormField, cmd::Save>;

namespace reply {
struct Opened {
  std::vector<PageSize> page_sizes;
  std::vector<OutlineEntry> outline;
  DocumentInfo info;
  DocId doc = 0;
  FormKind form_kind = FormKind::None;
  // Words for the status line when the document opened with less than it
  // has (its form refused); none otherwise.
  std::optional<std::string> notice;
};
struct NeedPassword {
  Path path;
  DocId doc = 0;
  bool password_was_given = false;
};
struct OpenFailed {
  std::string message;
  DocId doc = 0;
};
struct Rendered {
  std::vector<std::uint8_t> rgba;
  DocId doc = 0;
  std::uint64_t serial = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t page = 0;
  RenderKind kind = RenderKind::Page;
  // The rotation it was rendered at: a thumbnail asked for before the view
  // turned must not take the place of the one asked for after.
  std::uint16_t rotation = 0;
};
struct SearchResults {
  std::string query;
  std::vector<SearchHit> hits;
  DocId doc = 0;
};
struct PageText {
  std::string text;
  DocId doc = 0;
  std::uint16_t page = 0;
};
struct PageChars {
  std::vector<PageChar> chars;
  DocId doc = 0;
  std::uint16_t page = 0;
};
struct Snapshot {
  std::expected<RgbaImage, std::string> result;
  DocId doc = 0;
};
struct PrintProgress {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};
struct PrintSucceeded {
  std::uint64_t pages = 0;
};
struct PrintFailed {
  std::string error;
  bool cancelled = false;
};
struct PrintFinished {
  std::variant<PrintSucceeded, PrintFailed> outcome;
};
struct EngineFailed {
  std::string message;
};
struct MarkOutcome {
  MarkChange change = MarkChange::Added;
  std::uint64_t annot_index = 0;
  // Removed: the popups that went with the mark, by their indices before
  // the removal, lowest first.
  std::vector<std::uint64_t> also_removed;
};
struct MarksChanged {
  std::vector<MarkRecord> marks;
  std::expected<MarkOutcome, std::string> outcome;
  DocId doc = 0;
  std::uint16_t page = 0;
};
struct PageMarks {
  std::vector<MarkRecord> marks;
  DocId doc = 0;
  std::uint16_t page = 0;
};
struct AllMarks {
  std::vector<DocumentMark> marks;
  DocId doc = 0;
};
struct Saved {
  Path path;
  std::optional<std::string> error;
  DocId doc = 0;
  bool in_place = false;
  // Nothing was saved in place: the file at the path is no longer the one
  // the document was opened from (another program replaced or rewrote it).
  bool file_changed = false;
};
struct FormFields {
  std::vector<FormField> fields;
  DocId doc = 0;
  std::uint16_t page = 0;
};
struct FormFieldSet {
  std::optional<std::string> error;
  DocId doc = 0;
  std::uint16_t page = 0;
};
}  // namespace reply

using EngineReply =
    std::variant<reply::Opened, reply::NeedPassword, reply::OpenFailed, reply::Rendered, reply::SearchResults,
                 reply::PageText, reply::PageChars, reply::Snapshot, reply::PrintProgress, reply::PrintFinished,
                 reply::EngineFailed, reply::MarksChanged, reply::PageMarks, reply::AllMarks, reply::Saved,
                 reply::FormFields, reply::FormFieldSet>;

// Tags are the variant indices; pin the protocol's order.
static_assert(std::variant_size_v<EngineCommand> == 17);
static_assert(std::variant_size_v<EngineReply> == 17);
static_assert(std::is_same_v<std::variant_alternative_t<7, EngineCommand>, cmd::Print>);
static_assert(std::is_same_v<std::variant_alternative_t<16, EngineCommand>, cmd::Save>);
static_assert(std::is_same_v<std::variant_alternative_t<10, EngineReply>, reply::EngineFailed>);
