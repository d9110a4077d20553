#pragma once
// A look at a document's form field tree before PDFium's form layer loads
// it. PDFium walks /Fields and every /Kids array down to 32 levels without
// remembering what it has seen, so two fields that list each other (twice)
// make that walk exponential and the worker never returns. Such a document
// is shown without form filling.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdfium_api.h"

enum class FieldTreeVerdict : std::uint8_t {
  Sound,       // PDFium may load the form
  Loop,        // a field is reachable from itself through other fields
  TooLarge,    // PDFium's walk of the tree would exceed its budget
  Unreadable,  // the structure could not be read, so it cannot be vouched for
  Empty,       // the form lists no field at all
};

// The budget of field visits PDFium's walk may make.
inline constexpr std::uint64_t kFieldWalkBudget = 250'000;

// The file is read through its block reader, the bytes in place.
FieldTreeVerdict check_field_tree(FPDF_FILEACCESS& file, const std::optional<std::string>& password);
FieldTreeVerdict check_field_tree(const std::vector<unsigned char>& bytes, const std::optional<std::string>& password);

struct OpenDocument;
// Checks a loaded document's field tree, from the file or bytes it was loaded
// from; an unsafe one is marked refused and gets no form-fill environment,
// and one without fields is marked empty. True when refused.
bool refuse_unsafe_form(OpenDocument& open, const std::optional<std::string>& password);

// The status line's words for a document opened without form filling.
std::string form_refused_notice();
