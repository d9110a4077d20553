#include "platform/cups_printer.h"

#include <cairo-ps.h>
#include <cairo.h>
#include <cups/cups.h>

#include <cmath>
#include <cstring>

#include "text.h"

namespace {

constexpr int kFallbackDpi = 300;
constexpr double kPointsPerHundredthMm = 72.0 / 2540.0;

// Hundredths of a millimetre at `dpi` as whole device pixels.
int to_pixels(int hundredths_mm, int dpi) {
  return static_cast<int>(std::lround(static_cast<double>(hundredths_mm) * dpi / 2540.0));
}

// The queue's default resolution in dots per inch; 0 when it names none.
int default_dpi(cups_dest_t* dest, cups_dinfo_t* info) {
  ipp_attribute_t* attr = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
  if (attr == nullptr) return 0;
  int yres = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  int xres = ippGetResolution(attr, 0, &yres, &units);
  if (units == IPP_RES_PER_CM) xres = static_cast<int>(std::lround(xres * 2.54));
  return xres > 0 ? xres : 0;
}

// A connection of its own to the scheduler that listed the queue (the one
// CUPS_SERVER names, or the local one), which forwards jobs for remote
// queues itself. The queue's advertised address may name a port the
// scheduler does not listen on (a private one listens on a socket only).
http_t* connect_to_server() {
  return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
}

class CupsPrinterDevice final : public PrinterDevice {
 public:
  CupsPrinterDevice(cups_dest_t* dest, const cups_size_t& media, int dpi, const CupsPrinterChoice& choice)
      : dest_(dest), media_(media), dpi_(dpi), choice_(choice) {}

  ~CupsPrinterDevice() override {
    if (job_id_ > 0) abort_doc();
    release_stream();
    cupsFreeDests(1, dest_);
  }

  int get_device_caps(int index) override {
    switch (index) {
      case HORZRES:
        return to_pixels(media_.width - media_.left - media_.right, dpi_);
      case VERTRES:
        return to_pixels(media_.length - media_.top - media_.bottom, dpi_);
      case LOGPIXELSX:
      case LOGPIXELSY:
        return dpi_;
      default:
        return 0;
    }
  }

  int start_doc(const std::string& job_name) override {
    if (job_id_ > 0) return -1;  // one document at a time
    http_ = connect_to_server();
    if (http_ == nullptr) return -1;
    info_ = cupsCopyDestInfo(http_, dest_);
    if (info_ == nullptr) return fail_start();

    cups_option_t* options = nullptr;
    int count = 0;
    count = cupsAddOption("media", media_.media, count, &options);
    if (choice_.copies > 1) {
      count = cupsAddOption("copies", std::to_string(choice_.copies).c_str(), count, &options);
      count = cupsAddOption("multiple-document-handling",
                            choice_.collate ? "separate-documents-collated-copies"
                                            : "separate-documents-uncollated-copies",
                            count, &options);
    }
    int job = 0;
    const ipp_status_t created = cupsCreateDestJob(http_, dest_, info_, &job, job_name.c_str(), count, options);
    if (created > IPP_STATUS_OK_CONFLICTING || job < 1) {
      cupsFreeOptions(count, options);
      return fail_start();
    }
    job_id_ = job;
    const http_status_t started = cupsStartDestDocument(http_, dest_, info_, job_id_, job_name.c_str(),
                                                        CUPS_FORMAT_POSTSCRIPT, 0, nullptr, 1);
    cupsFreeOptions(count, options);
    if (started != HTTP_STATUS_CONTINUE) {
      abort_doc();
      return -1;
    }
    // The stream is the whole sheet; device pixels start at the printable
    // area's corner, so every drawing is shifted by the margins.
    surface_ = cairo_ps_surface_create_for_stream(&CupsPrinterDevice::write_to_job, this,
                                                  media_.width * kPointsPerHundredthMm,
                                                  media_.length * kPointsPerHundredthMm);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
      abort_doc();
      return -1;
    }
    return job_id_;
  }

  int start_page() override {
    if (surface_ == nullptr || page_ != nullptr) return -1;
    page_ = cairo_create(surface_);
    if (cairo_status(page_) != CAIRO_STATUS_SUCCESS) {
      cairo_destroy(page_);
      page_ = nullptr;
      return -1;
    }
    return 1;
  }

  int set_stretch_blt_mode(int mode) override {
    const int previous = stretch_mode_;
    stretch_mode_ = mode;
    return previous;
  }

  int stretch_di_bits(int x, int y, int w, int h, const DeviceImage& image) override {
    if (page_ == nullptr || image.bytes == nullptr || image.width < 1 || image.height < 1 || w == 0 || h == 0 ||
        image.stride < image.width * 4)
      return 0;
    // The page keeps what it was given until it is shown, so the rows are
    // copied into an image of cairo's own (the caller may free its bitmap).
    // The bytes are B, G, R, A words, cairo's native layout; alpha is ignored.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(copy);
      return 0;
    }
    cairo_surface_flush(copy);
    unsigned char* rows = cairo_image_surface_get_data(copy);
    const int stride = cairo_image_surface_get_stride(copy);
    for (int row = 0; row < image.height; ++row)
      std::memcpy(rows + std::size_t(row) * stride, image.bytes + std::size_t(row) * image.stride,
                  std::size_t(image.width) * 4);
    cairo_surface_mark_dirty(copy);

    const double points_per_pixel = 72.0 / dpi_;
    cairo_save(page_);
    cairo_translate(page_, media_.left * kPointsPerHundredthMm + x * points_per_pixel,
                    media_.top * kPointsPerHundredthMm + y * points_per_pixel);
    cairo_scale(page_, w * points_per_pixel / image.width, h * points_per_pixel / image.height);
    cairo_set_source_surface(page_, copy, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(page_),
                             stretch_mode_ == HALFTONE ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_paint(page_);
    cairo_restore(page_);
    cairo_surface_destroy(copy);
    return cairo_status(page_) == CAIRO_STATUS_SUCCESS ? image.height : 0;
  }

  int end_page() override {
    if (page_ == nullptr) return -1;
    cairo_show_page(page_);
    const bool ok = cairo_status(page_) == CAIRO_STATUS_SUCCESS && !write_failed_;
    cairo_destroy(page_);
    page_ = nullptr;
    return ok ? 1 : -1;
  }

  int end_doc() override {
    if (surface_ == nullptr || job_id_ < 1) return -1;
    if (page_ != nullptr) end_page();
    // Finishing writes the rest of the stream; then the job is complete.
    cairo_surface_finish(surface_);
    const bool drawn = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS && !write_failed_;
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (!drawn) {
      abort_doc();
      return -1;
    }
    const ipp_status_t finished = cupsFinishDestDocument(http_, dest_, info_);
    job_id_ = 0;
    release_stream();
    return finished <= IPP_STATUS_OK_CONFLICTING ? 1 : -1;
  }

  int abort_doc() override {
    if (job_id_ < 1) return -1;
    // Nothing more goes to the job: the stream's tail is dropped, the
    // connection that carried it closed, and the job cancelled on a new one.
    discarding_ = true;
    if (page_ != nullptr) cairo_destroy(page_);
    page_ = nullptr;
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    release_stream();
    http_t* control = connect_to_server();
    const ipp_status_t cancelled = cupsCancelDestJob(control, dest_, job_id_);
    if (control != nullptr) httpClose(control);
    job_id_ = 0;
    discarding_ = false;
    return cancelled <= IPP_STATUS_OK_CONFLICTING ? 1 : -1;
  }

 private:
  static cairo_status_t write_to_job(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<CupsPrinterDevice*>(closure);
    if (self->discarding_) return CAIRO_STATUS_SUCCESS;
    if (self->http_ == nullptr ||
        cupsWriteRequestData(self->http_, reinterpret_cast<const char*>(data), length) != HTTP_STATUS_CONTINUE) {
      self->write_failed_ = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  int fail_start() {
    release_stream();
    return -1;
  }

  void release_stream() {
    if (info_ != nullptr) cupsFreeDestInfo(info_);
    info_ = nullptr;
    if (http_ != nullptr) httpClose(http_);
    http_ = nullptr;
  }

  cups_dest_t* dest_;
  cups_size_t media_;
  int dpi_;
  CupsPrinterChoice choice_;
  http_t* http_ = nullptr;
  cups_dinfo_t* info_ = nullptr;
  int job_id_ = 0;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* page_ = nullptr;
  int stretch_mode_ = 1;  // BLACKONWHITE, the initial mode
  bool write_failed_ = false;
  bool discarding_ = false;
};

}  // namespace

Result<PrinterDc> open_cups_printer(const CupsPrinterChoice& choice) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, choice.queue.c_str(), nullptr);
  if (dest == nullptr)
    return fail(Error(cupsLastErrorString())
                    .context(format_text(Text{"printer {} not found", "printer {} tidak ditemukan"}, choice.queue)));
  cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  cups_size_t media{};
  const bool have_media =
      info != nullptr && cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &media) != 0;
  int dpi = choice.dpi > 0 ? choice.dpi : (info != nullptr ? default_dpi(dest, info) : 0);
  if (info != nullptr) cupsFreeDestInfo(info);
  if (!have_media) {
    cupsFreeDests(1, dest);
    return fail(Error(cupsLastErrorString())
                    .context(format_text(Text{"printer {} names no paper size", "printer {} tidak menyebut ukuran kertas"},
                                         choice.queue)));
  }
  if (dpi <= 0) dpi = kFallbackDpi;
  return PrinterDc(std::make_unique<CupsPrinterDevice>(dest, media, dpi, choice));
}
