#pragma once
// Reading a page's user marks (highlights, underlines, strikeouts and notes)
// out of its annotation list.
#include <optional>
#include <vector>

#include "pdf/page_space.h"
#include "pdf/pdfium_api.h"
#include "pdf/protocol.h"

struct OpenDocument;

// Gives the marks made or changed since the last save their appearance
// streams, page by page, before the document is written.
void make_missing_appearances(OpenDocument& document);

// The page's marks in annotation order; empty wherever the page cannot be read.
std::vector<MarkRecord> list_page_marks(FPDF_DOCUMENT document, std::uint16_t page);

// The next mark at or after annotation `index`, which it advances past that
// mark; none at the end of the page's annotations. Its boxes are in the
// displayed page's space.
std::optional<MarkRecord> next_page_mark(FPDF_PAGE page, const PageSpace& space, int& index);

// A PDF date of the current time in UTC: "D:YYYYMMDDHHmmSSZ00'00'".
std::string pdf_date_now();

// The author of new marks: the user-name variable (USERNAME, else USER) when
// it is valid UTF-8 and not empty.
std::optional<std::string> mark_author();
