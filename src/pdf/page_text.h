#pragma once
// Characters of a page's text layer as the protocol carries them.
#include <optional>

#include "pdf/pdfium_api.h"
#include "pdf/protocol.h"

// Examines the character at `index` and moves `index` on by one. None when
// the character is left out (a surrogate or a code above U+10FFFF); a
// character the engine generated, or one without a box of positive size,
// comes without a box. The box is in the page's own space, as the text
// layer gives it.
std::optional<PageChar> next_page_char(FPDF_TEXTPAGE text, int& index);
