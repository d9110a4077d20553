#pragma once
// Page images: one page of a held document rendered at a pixel width and a
// rotation, as tight RGBA rows.
#include <cstdint>

#include "error.h"
#include "pdf/document.h"
#include "pdf/protocol.h"

// The width is kept within 16 ... 8000 pixels and the height follows the
// displayed page's proportions. Fails when the page cannot be loaded or the
// bitmap cannot be made.
Result<RgbaImage> render_page_rgba(const OpenDocument& document, std::uint16_t page, std::uint32_t width,
                                   std::uint16_t rotation);
