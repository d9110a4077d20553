// Printing: each page of the job rendered at no more than 300 dots per inch
// of its printed size, turned to the printable area's orientation, and sent
// to the printer device context scaled to fit and centred.
#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf/handlers.h"
#include "text.h"

namespace {

constexpr double kMaxDpi = 300.0;
constexpr int kPrintFlags = FPDF_ANNOT | FPDF_PRINTING;  // B, G, R, A bytes, as the device takes them

constexpr Text kEmptyArea{"the printer reports an empty printable area", "printer melaporkan area cetak kosong"};
constexpr Text kFailed{"{} failed", "{} gagal"};
constexpr Text kPageLoad{"PDFium could not load the page", "PDFium tidak dapat memuat halaman itu"};
constexpr Text kInvalidSize{"invalid page size", "ukuran halaman tidak sah"};
constexpr Text kEmptyRender{"empty render", "render kosong"};
constexpr Text kStretchFailed{"StretchDIBits failed (the printer driver refused the image)",
                              "StretchDIBits gagal (driver printer menolak gambar)"};
constexpr Text kPageError{"page {}: {}", "halaman {}: {}"};
const char* const kCancelled = "dibatalkan";

// To the nearest integer, halves away from zero; saturating at the 32-bit
// range, and 0 for not a number.
int round_pixels(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(rounded);
}

// The smaller quotient; the first when the second is not a number.
double smaller(double first, double second) { return std::isnan(second) ? first : std::min(first, second); }

struct Device {
  int width = 0;   // HORZRES
  int height = 0;  // VERTRES
  double scale = 1;
};

// What ends a job early: a page error's text, or a cancel.
struct Stop {
  std::string error;
  bool cancelled = false;
};

// Renders one page and hands it to the printer. The bitmap and the page are
// released on every path out (their handles own them).
std::optional<std::string> print_page(const OpenDocument& document, PrinterDc& printer, const Device& device,
                                      std::uint16_t index) {
  const PdfiumApi& api = pdfium();
  PageHandle page = load_page(document.handle(), index);
  if (!page) return kPageLoad.str();
  const double w = api.FPDF_GetPageWidthF(page.get());
  const double h = api.FPDF_GetPageHeightF(page.get());
  if (!(w > 0) || !(h > 0)) return kInvalidSize.str();

  // A page is turned exactly when its orientation differs from the area's.
  const bool turned = (h < w) != (device.height < device.width);
  const double hr = device.width;
  const double vr = device.height;
  int target = 0;
  if (!turned) {
    const double fit = smaller(hr / w, vr / h);
    target = std::max(round_pixels(w * fit * device.scale), 1);
  } else {
    const double fit = smaller(hr / h, vr / w);
    target = round_pixels(std::max(round_pixels(h * fit * device.scale), 1) * w / h);
  }
  const double s = target / w;
  const int across = round_pixels((turned ? h : w) * s);
  const int down = round_pixels((turned ? w : h) * s);
  const int rotate = turned ? 1 : 0;  // a quarter turn clockwise

  BitmapHandle bitmap(api.FPDFBitmap_CreateEx(across, down, FPDFBitmap_BGRA, nullptr, 0));
  if (!bitmap) return kPageImageFailed.str();
  api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, across, down, 0xFFFFFFFF);
  api.FPDF_RenderPageBitmap(bitmap.get(), page.get(), 0, 0, across, down, rotate, kPrintFlags);
  if (FPDF_FORMHANDLE form = document.form_handle())
    api.FPDF_FFLDraw(form, bitmap.get(), page.get(), 0, 0, across, down, rotate, kPrintFlags);

  const int bw = api.FPDFBitmap_GetWidth(bitmap.get());
  const int bh = api.FPDFBitmap_GetHeight(bitmap.get());
  const int stride = api.FPDFBitmap_GetStride(bitmap.get());
  const auto* bytes = static_cast<const std::uint8_t*>(api.FPDFBitmap_GetBuffer(bitmap.get()));
  if (bw < 1 || bh < 1 || bytes == nullptr || stride < 4) return kEmptyRender.str();
  // The device reads stride ÷ 4 pixels a row and draws the first bw of them.
  const DeviceImage image{bytes, bw, bh, stride};

  if (printer.start_page() < 1) return format_text(kFailed, "StartPage");
  const double k = smaller(hr / bw, vr / bh);
  const double dw = bw * k;
  const double dh = bh * k;
  const int x = round_pixels((hr - dw) * 0.5);
  const int y = round_pixels((vr - dh) * 0.5);
  printer.set_stretch_blt_mode(HALFTONE);
  const int drawn = printer.stretch_di_bits(x, y, round_pixels(dw), round_pixels(dh), image);
  const int ended = printer.end_page();  // whatever the drawing gave
  if (drawn == 0) return kStretchFailed.str();
  if (ended < 1) return format_text(kFailed, "EndPage");
  return std::nullopt;
}

// The job from StartDoc to EndDoc; the number of pages sent, or why it stopped.
std::expected<std::uint64_t, Stop> print_document(EngineWorker& worker, const OpenDocument& document, PrintJob& job) {
  PrinterDc& printer = job.printer_dc;
  Device device{printer.get_device_caps(HORZRES), printer.get_device_caps(VERTRES)};
  int dpi = printer.get_device_caps(LOGPIXELSX);
  if (dpi < 73) dpi = 72;
  device.scale = std::min(kMaxDpi / dpi, 1.0);
  if (device.width < 1 || device.height < 1) return std::unexpected(Stop{kEmptyArea.str()});
  if (printer.start_doc(job.job_name) < 1) return std::unexpected(Stop{format_text(kFailed, "StartDoc")});

  const std::uint64_t total = job.pages.size();
  std::uint64_t done = 0;
  for (std::uint16_t index : job.pages) {
    // Looked at only between pages: a page being sent always finishes.
    if (worker.cancel_print && worker.cancel_print->load(std::memory_order_relaxed)) {
      printer.abort_doc();
      return std::unexpected(Stop{kCancelled, true});
    }
    if (std::optional<std::string> error = print_page(document, printer, device, index)) {
      printer.abort_doc();
      return std::unexpected(Stop{format_text(kPageError, index + 1, *error)});
    }
    ++done;
    worker.send_reply(reply::PrintProgress{done, total});
  }
  if (printer.end_doc() < 1) return std::unexpected(Stop{format_text(kFailed, "EndDoc")});
  return total;
}

}  // namespace

void handle_print(EngineWorker& worker, cmd::Print command) {
  PrintJob& job = command.job;
  const OpenDocument* document = worker.find(job.doc);
  std::expected<std::uint64_t, Stop> outcome =
      document != nullptr ? print_document(worker, *document, job) : std::unexpected(Stop{kDocumentClosed});
  job.printer_dc.delete_dc();
  if (outcome)
    worker.send_reply(reply::PrintFinished{reply::PrintSucceeded{*outcome}});
  else
    worker.send_reply(reply::PrintFinished{reply::PrintFailed{std::move(outcome.error().error), outcome.error().cancelled}});
}
