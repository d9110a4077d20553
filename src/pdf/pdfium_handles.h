/*
 * Ties each PDFium handle type to its release call through an empty deleter, which unique_ptr runs
 * only for a non-null handle. Locals die in reverse order of declaration, so declare a document
 * before its pages, and a page before its text page.
 */
#pragma once
// Owners for PDFium handles, so that every error path releases what it made.
#include <memory>

#include "pdf/pdfium_api.h"

namespace pdfium_handles {
struct ClosePage {
  void operator()(FPDF_PAGE page) const { pdfium().FPDF_ClosePage(page); }
};
struct CloseTextPage {
  void operator()(FPDF_TEXTPAGE text) const { pdfium().FPDFText_ClosePage(text); }
};
// Frees no caller-supplied pixels: render_loaded_page's bitmap draws into image.bytes, which must
// outlive it.
struct DestroyBitmap {
  void operator()(FPDF_BITMAP bitmap) const { pdfium().FPDFBitmap_Destroy(bitmap); }
};
// A search reads its text page, so it must be closed first.
struct CloseSearch {
  void operator()(FPDF_SCHHANDLE search) const { pdfium().FPDFText_FindClose(search); }
};
// Releases the handle only; the annotation stays on its page.
struct CloseAnnot {
  void operator()(FPDF_ANNOTATION annot) const { pdfium().FPDFPage_CloseAnnot(annot); }
};
struct CloseDocument {
  void operator()(FPDF_DOCUMENT document) const { pdfium().FPDF_CloseDocument(document); }
};
// Must run while the document is still open, so before CloseDocument.
struct ExitForm {
  void operator()(FPDF_FORMHANDLE form) const { pdfium().FPDFDOC_ExitFormFillEnvironment(form); }
};
}  // namespace pdfium_handles

using PageHandle = std::unique_ptr<std::remove_pointer_t<FPDF_PAGE>, pdfium_handles::ClosePage>;
using TextPageHandle = std::unique_ptr<std::remove_pointer_t<FPDF_TEXTPAGE>, pdfium_handles::CloseTextPage>;
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<FPDF_BITMAP>, pdfium_handles::DestroyBitmap>;
using SearchHandle = std::unique_ptr<std::remove_pointer_t<FPDF_SCHHANDLE>, pdfium_handles::CloseSearch>;
using AnnotHandle = std::unique_ptr<std::remove_pointer_t<FPDF_ANNOTATION>, pdfium_handles::CloseAnnot>;
using DocumentHandle = std::unique_ptr<std::remove_pointer_t<FPDF_DOCUMENT>, pdfium_handles::CloseDocument>;
using FormHandle = std::unique_ptr<std::remove_pointer_t<FPDF_FORMHANDLE>, pdfium_handles::ExitForm>;
