// What PDFium alone spends on the notes benchmark's page: one render of its
// first page with annotations, by direct calls, as the program's worker makes
// it (964 pixels wide, the width the window asks for). Prints CPU seconds,
// resident memory after the render once the heap's free memory is handed
// back, and the peak.
// Usage: notes_render PATH
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/document.h"
#include "pdf/engine_image.h"
#include "pdf/engine_library.h"
#include "pdf/pdfium_api.h"
#include "platform/memory.h"

namespace {

double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A /proc/self/status entry in megabytes.
double status_mb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1) / 1024.0;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: notes_render PATH\n", stderr);
    return 2;
  }
  Result<PreparedLibrary> prepared = prepare_engine_library(engine_image());
  if (!prepared || !load_engine_library(*prepared)) return 1;
  release_file_backed_pages(engine_image().data(), engine_image().size());
  auto file = DocumentFile::open(argv[1]);
  if (!file) return 1;
  auto document = load_document(std::move(*file), std::nullopt);
  if (!document) return 1;
  const PdfiumApi& api = pdfium();
  const double start = cpu_seconds();
  {
    PageHandle page = load_page((*document)->handle(), 0);
    if (!page) return 1;
    const int width = 964;
    const int height = int(api.FPDF_GetPageHeightF(page.get()) * float(width) / api.FPDF_GetPageWidthF(page.get()));
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 0xFF);
    BitmapHandle bitmap(api.FPDFBitmap_CreateEx(width, height, FPDFBitmap_BGRA, pixels.data(), width * 4));
    api.FPDF_RenderPageBitmap(bitmap.get(), page.get(), 0, 0, width, height, 0, FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER);
  }
  release_free_heap();
  std::printf("%.2f %.1f %.1f\n", cpu_seconds() - start, status_mb("VmRSS"), status_mb("VmHWM"));
  document->reset();
  release_engine_library();
  return 0;
}
