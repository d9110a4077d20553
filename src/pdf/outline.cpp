#include "pdf/outline.h"

#include <unordered_set>

#include "pdf/document.h"
#include "pdf/engine_text.h"

namespace {

// A bookmark's next sibling or first child may name an entry met before, so
// the walk remembers every bookmark it listed: a chain that returns to one
// ends there, and a child that is its own ancestor is not entered again.
void flatten_from(FPDF_DOCUMENT document, FPDF_BOOKMARK first, std::uint64_t depth, std::vector<OutlineEntry>& list,
                  std::unordered_set<FPDF_BOOKMARK>& listed) {
  if (depth > kOutlineMaxDepth) return;
  const PdfiumApi& api = pdfium();
  for (FPDF_BOOKMARK bookmark = first; bookmark != nullptr;
       bookmark = api.FPDFBookmark_GetNextSibling(document, bookmark)) {
    if (list.size() >= kOutlineMaxEntries) return;
    // Its siblings after it were walked when it was listed.
    if (!listed.insert(bookmark).second) return;
    OutlineEntry entry;
    entry.title = read_engine_string([&](void* buffer, unsigned long length) {
                    return api.FPDFBookmark_GetTitle(bookmark, buffer, length);
                  }).value_or("");
    entry.depth = depth;
    if (FPDF_DEST dest = api.FPDFBookmark_GetDest(document, bookmark)) {
      int index = api.FPDFDest_GetDestPageIndex(document, dest);
      if (index >= 0) entry.page = saturate_page_index(index);
    }
    list.push_back(std::move(entry));
    if (FPDF_BOOKMARK child = api.FPDFBookmark_GetFirstChild(document, bookmark))
      flatten_from(document, child, depth + 1, list, listed);
  }
}

}  // namespace

void flatten_outline(FPDF_DOCUMENT document, FPDF_BOOKMARK first, std::uint64_t depth,
                     std::vector<OutlineEntry>& list) {
  std::unordered_set<FPDF_BOOKMARK> listed;
  flatten_from(document, first, depth, list, listed);
}

std::optional<std::string> read_document_info(FPDF_DOCUMENT document, const char* tag) {
  std::optional<std::string> text = read_engine_string(
      [&](void* buffer, unsigned long length) { return pdfium().FPDF_GetMetaText(document, tag, buffer, length); });
  if (!text) return std::nullopt;
  std::string trimmed = trim_unicode_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}
