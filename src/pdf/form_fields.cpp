// Form fields: listing a page's fillable widgets with their values, and
// filling one through a scratch copy of the document.
#include "pdf/form_fields.h"

#include <climits>

#include "pdf/engine_text.h"
#include "pdf/form_tree_check.h"
#include "pdf/handlers.h"
#include "pdf/page_space.h"
#include "text.h"

namespace {

// The rich text bit in the field flags, bit 26 as the PDF standard counts from 1. It means this
// only on text fields (on radio buttons the same bit is RadiosInUnison), so read_value tests it
// only in the text field case.
constexpr int kRichText = 1 << 25;

const Text kReloadFailed{"PDFium could not reload the document", "PDFium could not reload the document"};
const Text kFormFailed{"PDFium could not open the form", "PDFium could not open the form"};
const Text kFieldGone{"that field is no longer there", "kolom itu sudah tidak ada"};
const Text kCannotChange{"this field cannot be changed", "kolom ini tidak bisa diubah"};
const Text kSaveFailed{"PDFium could not save the filled form", "PDFium could not save the filled form"};

std::optional<std::string> annot_string(FPDF_ANNOTATION annot, const char* key) {
  return read_engine_string([&](void* buffer, unsigned long length) {
    return pdfium().FPDFAnnot_GetStringValue(annot, key, static_cast<FPDF_WCHAR*>(buffer), length);
  });
}

std::optional<std::string> field_value(FPDF_FORMHANDLE form, FPDF_ANNOTATION annot) {
  return read_engine_string([&](void* buffer, unsigned long length) {
    return pdfium().FPDFAnnot_GetFormFieldValue(form, annot, static_cast<FPDF_WCHAR*>(buffer), length);
  });
}

bool is_off(const std::string& state) { return state == "Off" || state == "/Off"; }

// A check box is on in any appearance state but Off: the on state's name is
// the form author's choice ("Yes", "On", "1", ...).
bool checkbox_checked(FPDF_FORMHANDLE form, FPDF_ANNOTATION annot) {
  if (std::optional<std::string> state = annot_string(annot, "AS")) return !is_off(*state);
  if (pdfium().FPDFAnnot_IsChecked(form, annot)) return true;
  return field_value(form, annot) == "Yes";
}

// A button whose state matches the group's value is on, except that an
// unselected group holds the value Off and each of its buttons the state Off.
bool radio_on(FPDF_FORMHANDLE form, FPDF_ANNOTATION annot) {
  if (pdfium().FPDFAnnot_IsChecked(form, annot)) return true;
  std::optional<std::string> value = field_value(form, annot);
  std::optional<std::string> state = annot_string(annot, "AS");
  return value && state && *value == *state && !is_off(*state);
}

// Picks the FormValue alternative by widget type; nullopt makes list_fields leave the widget out.
std::optional<FormValue> read_value(FPDF_FORMHANDLE form, FPDF_ANNOTATION annot, int type) {
  const int flags = pdfium().FPDFAnnot_GetFormFieldFlags(form, annot);
  switch (type) {
    case FPDF_FORMFIELD_CHECKBOX:
      return FormCheckbox{checkbox_checked(form, annot)};
    case FPDF_FORMFIELD_RADIOBUTTON:
      return FormRadio{radio_on(form, annot)};
    case FPDF_FORMFIELD_COMBOBOX:
      return read_choice_options(form, annot, false);
    case FPDF_FORMFIELD_LISTBOX:
      return read_choice_options(form, annot, true);
    case FPDF_FORMFIELD_TEXTFIELD: {
      // Only one source is read, chosen by the flag. A missing entry becomes an empty string, so
      // the field is still listed.
      std::optional<std::string> text = (flags & kRichText) ? annot_string(annot, "RV") : field_value(form, annot);
      return FormText{text.value_or(std::string()), (flags & FPDF_FORMFLAG_TEXT_MULTILINE) != 0,
                      (flags & FPDF_FORMFLAG_TEXT_PASSWORD) != 0};
    }
    default:
      return std::nullopt;  // push buttons, signatures, unknown kinds
  }
}

std::vector<FormField> list_fields(const OpenDocument& open, std::uint16_t index) {
  const PdfiumApi& api = pdfium();
  std::vector<FormField> fields;
  PageHandle page = load_page(open.handle(), index);
  FPDF_FORMHANDLE form = open.form_handle();
  if (!page || form == nullptr) return fields;
  const PageSpace space(page.get());
  const int count = api.FPDFPage_GetAnnotCount(page.get());
  for (int i = 0; i < count; ++i) {
    AnnotHandle annot(api.FPDFPage_GetAnnot(page.get(), i));
    if (!annot) break;
    if (api.FPDFAnnot_GetSubtype(annot.get()) != FPDF_ANNOT_WIDGET) continue;
    std::optional<FormValue> value = read_value(form, annot.get(), api.FPDFAnnot_GetFormFieldType(form, annot.get()));
    if (!value) continue;
    FS_RECTF r{};
    if (!api.FPDFAnnot_GetRect(annot.get(), &r)) continue;  // later fields keep their own indices
    const Rect rect = space.to_displayed(Rect{std::min(r.left, r.right), std::min(r.bottom, r.top),
                                              std::max(r.left, r.right), std::max(r.bottom, r.top)});
    std::string name = read_engine_string([&](void* buffer, unsigned long length) {
                         return api.FPDFAnnot_GetFormFieldName(form, annot.get(), static_cast<FPDF_WCHAR*>(buffer),
                                                               length);
                       }).value_or(std::string());
    const bool read_only = (api.FPDFAnnot_GetFormFieldFlags(form, annot.get()) & FPDF_FORMFLAG_READONLY) != 0;
    fields.push_back(FormField{std::move(*value), std::move(name), static_cast<std::uint64_t>(i), rect, read_only});
  }
  return fields;
}

// The scratch copy's page, form and document, released in the order the
// engine wants: the page leaves the form before either goes.
struct Scratch {
  std::vector<unsigned char> bytes;  // the document reads them until it is closed
  DocumentHandle document;
  // PDFium keeps a pointer to this struct for as long as the form environment lives, so it sits
  // beside the form and must not move or go first.
  FPDF_FORMFILLINFO info{};
  FormHandle form;
  PageHandle page;
  ~Scratch() {
    // fill_scratch can return before the form or page exists, hence the test. Once both exist it
    // calls FORM_OnAfterLoadPage at once, so the two notices stay paired.
    if (page && form) pdfium().FORM_OnBeforeClosePage(page.get(), form.get());
    page.reset();
    form.reset();
    document.reset();
  }
};

// Applies the edit to the open widget; false when the field refused it.
bool apply_edit(FPDF_FORMHANDLE form, FPDF_PAGE page, FPDF_ANNOTATION widget, const FormFieldEdit& edit) {
  const PdfiumApi& api = pdfium();
  // PDFium focuses and rewrites a read-only field as readily as any other.
  if (api.FPDFAnnot_GetFormFieldFlags(form, widget) & FPDF_FORMFLAG_READONLY) return false;
  if (std::holds_alternative<EditToggle>(edit)) {
    // A click on any other kind of field would focus it and change nothing.
    const int type = api.FPDFAnnot_GetFormFieldType(form, widget);
    if (type != FPDF_FORMFIELD_CHECKBOX && type != FPDF_FORMFIELD_RADIOBUTTON) return false;
    FS_RECTF r{};  // left as zeros when the rectangle cannot be read
    api.FPDFAnnot_GetRect(widget, &r);
    const double x = (static_cast<double>(r.left) + r.right) * 0.5;
    const double y = (static_cast<double>(r.top) + r.bottom) * 0.5;
    // A click on a check box reports 0 and still checks it: the click counts.
    api.FORM_OnLButtonDown(form, page, 0, x, y);
    api.FORM_OnLButtonUp(form, page, 0, x, y);
    return true;
  }
  if (!api.FORM_SetFocusedAnnot(form, widget)) return false;
  if (const auto* choose = std::get_if<EditChoose>(&edit)) {
    if (choose->option > static_cast<std::uint64_t>(INT_MAX)) return false;
    const int option = static_cast<int>(choose->option);
    // A multi-select list would add the option to what is selected; a
    // choice leaves that option alone selected, as a plain click in a list does.
    if (api.FPDFAnnot_GetFormFieldFlags(form, widget) & FPDF_FORMFLAG_CHOICE_MULTI_SELECT) {
      const int count = api.FPDFAnnot_GetOptionCount(form, widget);
      if (option >= count) return false;
      for (int k = 0; k < count; ++k)
        if (k != option && api.FPDFAnnot_IsOptionSelected(form, widget, k)) api.FORM_SetIndexSelected(form, page, k, 0);
    }
    return api.FORM_SetIndexSelected(form, page, option, 1) != 0;
  }
  const std::vector<std::uint16_t> text = utf8_to_utf16z(std::get<EditText>(edit).text);
  api.FORM_SelectAllText(form, page);
  api.FORM_ReplaceSelection(form, page, text.data());
  return true;
}

// Fills the field on a scratch copy; the filled bytes, or the error text.
std::expected<std::vector<unsigned char>, std::string> fill_scratch(const OpenDocument& open,
                                                                    const std::optional<std::string>& password,
                                                                    const cmd::SetFormField& command) {
  const PdfiumApi& api = pdfium();
  // The edit runs on a serialised copy of the held document as it stands now, so a field that
  // refuses or a step that fails leaves the held document untouched.
  auto saved = save_document_to_memory(open.handle());
  if (!saved) return std::unexpected(saved.error().to_string());
  Scratch scratch;
  scratch.bytes = std::move(*saved);
  scratch.document.reset(api.FPDF_LoadMemDocument64(scratch.bytes.data(), scratch.bytes.size(),
                                                    password ? password->c_str() : nullptr));
  if (!scratch.document) return std::unexpected(kReloadFailed.str());
  scratch.info.version = 1;  // no callbacks
  scratch.form.reset(api.FPDFDOC_InitFormFillEnvironment(scratch.document.get(), &scratch.info));
  scratch.page = load_page(scratch.document.get(), command.page);
  if (!scratch.form || !scratch.page) return std::unexpected(kFormFailed.str());
  // The form must know the page before it receives clicks, focus or text for it.
  api.FORM_OnAfterLoadPage(scratch.page.get(), scratch.form.get());
  // Same narrowing as for the option: a huge index must not wrap round to some other annotation.
  if (command.annot_index > static_cast<std::uint64_t>(INT_MAX)) return std::unexpected(kFieldGone.str());
  AnnotHandle widget(api.FPDFPage_GetAnnot(scratch.page.get(), static_cast<int>(command.annot_index)));
  if (!widget) return std::unexpected(kFieldGone.str());
  const bool done = apply_edit(scratch.form.get(), scratch.page.get(), widget.get(), command.edit);
  // Losing the focus is what makes PDFium write typed text into the field's value, so this has to
  // come before the save. It runs after a refused edit too.
  api.FORM_ForceToKillFocus(scratch.form.get());
  widget.reset();
  if (!done) return std::unexpected(kCannotChange.str());
  auto filled = save_document_to_memory(scratch.document.get());
  if (!filled) return std::unexpected(kSaveFailed.str());
  return std::move(*filled);
}

// Returns the error text, or nullopt on success. The held document is replaced only after the
// filled bytes have loaded again, so every error return leaves it in place.
std::optional<std::string> set_field(EngineWorker& worker, const cmd::SetFormField& command) {
  const std::optional<std::string> password = worker.passwords[command.doc];
  // The dispatcher checks that the document exists before calling a handler. This reference
  // dangles once the map entry is reassigned at the end, so nothing may use it after that.
  const OpenDocument& open = *worker.find(command.doc);
  // Filling would load the very form whose field tree was refused at open.
  if (open.form_refused) return kCannotChange.str();
  auto filled = fill_scratch(open, password, command);
  if (!filled) return filled.error();
  auto reloaded = load_document_from_memory(std::move(*filled), password);
  if (!reloaded) return reloaded.error().text();
  worker.documents[command.doc] = std::move(*reloaded);  // the old document is closed here
  return std::nullopt;
}

}  // namespace

FormChoice read_choice_options(FPDF_FORMHANDLE form, FPDF_ANNOTATION widget, bool list_box) {
  const PdfiumApi& api = pdfium();
  FormChoice choice{std::nullopt, {}, list_box};
  // PDFium answers -1 for a widget without options, which is treated as none.
  const int count = std::max(api.FPDFAnnot_GetOptionCount(form, widget), 0);
  for (int k = 0; k < count; ++k) {
    // An unreadable label is kept as an empty string: the position k is the number an EditChoose
    // sends back, so dropping an entry would shift those after it.
    choice.options.push_back(read_engine_string([&](void* buffer, unsigned long length) {
                               return api.FPDFAnnot_GetOptionLabel(form, widget, k, static_cast<FPDF_WCHAR*>(buffer),
                                                                   length);
                             }).value_or(std::string()));
    // Each selected option overwrites the one before: with 1 and 3 selected, the result is 3. With
    // none selected it stays nullopt.
    if (api.FPDFAnnot_IsOptionSelected(form, widget, k)) choice.selected = static_cast<std::uint64_t>(k);
  }
  return choice;
}

void handle_list_form_fields(EngineWorker& worker, cmd::ListFormFields command) {
  std::vector<FormField> fields = list_fields(*worker.find(command.doc), command.page);
  worker.send_reply(reply::FormFields{std::move(fields), command.doc, command.page});
}

void handle_set_form_field(EngineWorker& worker, cmd::SetFormField command) {
  // Failure travels as text inside the reply, so one FormFieldSet answers both outcomes.
  std::optional<std::string> error = set_field(worker, command);
  worker.send_reply(reply::FormFieldSet{std::move(error), command.doc, command.page});
}
