#pragma once
// The document's bookmark tree and information entries, as the Opened reply carries them.
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdfium_api.h"
#include "pdf/protocol.h"

inline constexpr std::uint64_t kOutlineMaxDepth = 32;
inline constexpr std::size_t kOutlineMaxEntries = 5000;

// Depth first, each bookmark before its children, each listed once; stops
// below depth 32 and at 5,000 entries.
void flatten_outline(FPDF_DOCUMENT document, FPDF_BOOKMARK first, std::uint64_t depth,
                     std::vector<OutlineEntry>& list);

// One information entry (Title, Author, ...), trimmed; none when missing or blank.
std::optional<std::string> read_document_info(FPDF_DOCUMENT document, const char* tag);
