/*
 * Walks PDFium's bookmark tree, looping over siblings and recursing into children, and appends to
 * one shared list whose size limits the whole walk; information entries are read separately with
 * the same string helper.
 */
#include "pdf/outline.h"

#include "pdf/document.h"
#include "pdf/engine_text.h"

void flatten_outline(FPDF_DOCUMENT document, FPDF_BOOKMARK first, std::uint64_t depth,
                     std::vector<OutlineEntry>& list) {
  if (depth > kOutlineMaxDepth) return;
  const PdfiumApi& api = pdfium();
  for (FPDF_BOOKMARK bookmark = first; bookmark != nullptr;
       bookmark = api.FPDFBookmark_GetNextSibling(document, bookmark)) {
    // Once the list is full, the outer calls stop at their next sibling too. The limit also ends a
    // sibling chain that loops back on itself.
    if (list.size() >= kOutlineMaxEntries) return;
    OutlineEntry entry;
    entry.title = read_engine_string([&](void* buffer, unsigned long length) {
                    return api.FPDFBookmark_GetTitle(bookmark, buffer, length);
                  }).value_or("");
    entry.depth = depth;
    if (FPDF_DEST dest = api.FPDFBookmark_GetDest(document, bookmark)) {
      int index = api.FPDFDest_GetDestPageIndex(document, dest);
      // Without a destination, or with a negative index, the entry keeps its default page.
      if (index >= 0) entry.page = saturate_page_index(index);
    }
    list.push_back(std::move(entry));
    if (FPDF_BOOKMARK child = api.FPDFBookmark_GetFirstChild(document, bookmark))
      flatten_outline(document, child, depth + 1, list);
  }
}

std::optional<std::string> read_document_info(FPDF_DOCUMENT document, const char* tag) {
  std::optional<std::string> text = read_engine_string(
      [&](void* buffer, unsigned long length) { return pdfium().FPDF_GetMetaText(document, tag, buffer, length); });
  if (!text) return std::nullopt;
  std::string trimmed = trim_unicode_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}
