// Page images, thumbnails and area snapshots.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "error.h"
#include "pdf/document.h"
#include "pdf/handlers.h"
#include "pdf/protocol.h"
#include "platform/memory.h"
#include "text.h"
#include "startup_profile.h"

namespace {

constexpr std::uint32_t kMinWidth = 16;
constexpr std::uint32_t kMaxWidth = 8000;
// At most this many pixels in one image (144 MB of RGBA), page or snapshot.
constexpr double kPixelBudget = 36'000'000;
// Marks and notes are drawn into every image; bytes come out as R, G, B, A.
constexpr int kRenderFlags = FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER;

// PDFium's rotation code: 1 and 3 are the quarter turns.
int rotation_code(std::uint16_t degrees) {
  switch (degrees % 360) {
    case 90:
      return 1;
    case 180:
      return 2;
    case 270:
      return 3;
    default:
      return 0;
  }
}

Error page_load_error(std::uint16_t page) {
  return Error(format_text(kPageLoadFailed, page + 1));
}

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The bitmap for a displayed page of w x h points at the target width. A tall
// page would ask for gigabytes at full width: the image keeps within the
// pixel budget by narrowing until its height fits. None when not even one
// pixel's width fits.
std::optional<ImageSize> bitmap_size(float page_w, float page_h, std::uint32_t target) {
  auto height_at = [&](double width) { return std::round(static_cast<double>(page_h) * (width / page_w)); };
  double width = target;
  if (width * height_at(width) > kPixelBudget) {
    width = std::floor(std::sqrt(kPixelBudget * page_w / page_h));
    while (width >= 1 && width * height_at(width) > kPixelBudget) width -= 1;  // rounding may overshoot by a row
  }
  const double height = height_at(width);
  if (!(width >= 1) || !(height >= 1)) return std::nullopt;
  return ImageSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// Renders a loaded page; the engine's bitmap is gone when this returns. The
// width is kept within 16 ... 8000 pixels and the height follows the
// displayed page's proportions.
Result<RgbaImage> render_loaded_page(const OpenDocument& document, FPDF_PAGE page, std::uint32_t width,
                                     std::uint16_t rotation) {
  const PdfiumApi& api = pdfium();
  const std::uint32_t target = std::clamp(width, kMinWidth, kMaxWidth);
  const int code = rotation_code(rotation);
  float page_w = api.FPDF_GetPageWidthF(page);
  float page_h = api.FPDF_GetPageHeightF(page);
  if (code == 1 || code == 3) std::swap(page_w, page_h);

  const Error bitmap_error(kPageImageFailed.str());
  // A page without a usable size has no image; this also keeps the height finite.
  if (!(page_w > 0) || !(page_h > 0)) return fail(bitmap_error);
  const std::optional<ImageSize> size = bitmap_size(page_w, page_h, target);
  if (!size) return fail(bitmap_error);
  const int bitmap_w = static_cast<int>(size->width);
  const int bitmap_h = static_cast<int>(size->height);

  // PDFium renders straight into the reply's buffer, rows tight, so the
  // pixels are never copied. Filling it with 0xFF is the opaque white
  // background (0xFFFFFFFF) that the page is drawn over.
  RgbaImage image{size->width, size->height,
                  std::vector<std::uint8_t>(std::size_t(size->width) * std::size_t(size->height) * 4, 0xFF)};
  BitmapHandle bitmap(api.FPDFBitmap_CreateEx(bitmap_w, bitmap_h, FPDFBitmap_BGRA, image.bytes.data(), bitmap_w * 4));
  if (!bitmap) return fail(bitmap_error);
  api.FPDF_RenderPageBitmap(bitmap.get(), page, 0, 0, bitmap_w, bitmap_h, code, kRenderFlags);
  // Widgets and their current values come from the form layer; FFLDraw makes
  // the page's form view itself, and closing the page drops it.
  if (FPDF_FORMHANDLE form = document.form_handle())
    api.FPDF_FFLDraw(form, bitmap.get(), page, 0, 0, bitmap_w, bitmap_h, code, kRenderFlags);
  return image;
}

// Keeps a fraction within 0 ... 1; not a number counts as 0.
double unit(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

// The framed area in pixels, never empty.
RgbaImage crop(const RgbaImage& image, const std::array<float, 4>& area) {
  const std::uint32_t w = image.width;
  const std::uint32_t h = image.height;
  // fmin/fmax give the other value when one is not a number.
  const double xmin = unit(std::fmin(area[0], area[2]));
  const double xmax = unit(std::fmax(area[0], area[2]));
  const double ymin = unit(std::fmin(area[1], area[3]));
  const double ymax = unit(std::fmax(area[1], area[3]));
  const std::uint32_t left = std::min(static_cast<std::uint32_t>(std::floor(xmin * w)), w - 1);
  const std::uint32_t top = std::min(static_cast<std::uint32_t>(std::floor(ymin * h)), h - 1);
  const std::uint32_t right = std::min(std::max(static_cast<std::uint32_t>(std::floor(xmax * w)), left + 1), w);
  const std::uint32_t bottom = std::min(std::max(static_cast<std::uint32_t>(std::floor(ymax * h)), top + 1), h);

  RgbaImage out;
  out.width = right - left;
  out.height = bottom - top;
  out.bytes.reserve(std::size_t(out.width) * out.height * 4);
  for (std::uint32_t y = top; y < bottom; ++y) {
    const std::uint8_t* line = image.bytes.data() + (std::size_t(y) * w + left) * 4;
    out.bytes.insert(out.bytes.end(), line, line + std::size_t(out.width) * 4);
  }
  return out;
}

Result<RgbaImage> snapshot(const OpenDocument& document, const cmd::Snapshot& command) {
  // The page is loaded once, for its size and for the image.
  PageHandle page = load_page(document.handle(), command.page);
  if (!page) return fail(page_load_error(command.page));
  float w = pdfium().FPDF_GetPageWidthF(page.get());
  float h = pdfium().FPDF_GetPageHeightF(page.get());
  if (command.rotation % 180 == 90) std::swap(w, h);

  // 200 dots per inch, within a budget of about 36 million pixels.
  const float wpx = w * (200.0f / 72.0f);
  const float hpx = h * (200.0f / 72.0f);
  const float s = std::min(1.0f, std::sqrt(float(kPixelBudget) / std::max(wpx * hpx, 1.0f)));
  const float scaled = std::round(wpx * s);
  const std::uint32_t width = !(scaled >= float(kMinWidth)) ? kMinWidth
                              : scaled > float(kMaxWidth)  ? kMaxWidth
                                                           : static_cast<std::uint32_t>(scaled);

  Result<RgbaImage> image = render_loaded_page(document, page.get(), width, command.rotation);
  if (!image) return image;
  if (image->width == 0 || image->height == 0) return fail(Text{"empty render", "render kosong"}.str());
  return crop(*image, command.area);
}

// A page of this many objects or more is slow to draw (15,000 paths take
// ~90 ms at 1,100 pixels); at a quarter of the width it takes about a third.
constexpr int kPreviewObjects = 4000;
constexpr std::uint32_t kPreviewDivisor = 4;
constexpr std::uint32_t kPreviewMinWidth = 64;

// A heavy page's first image comes first at a quarter of its width: the view
// stretches it over the page until the sharp one, sent next with the same
// serial, replaces it. Later renders of the page (a new zoom) replace a
// sharper image the view already has, so they come whole at once.
bool wants_preview(OpenDocument& document, FPDF_PAGE page, const cmd::RenderPage& command) {
  if (command.kind != RenderKind::Page || !document.pages_rendered.insert(command.page).second) return false;
  return command.width / kPreviewDivisor >= kPreviewMinWidth && pdfium().FPDFPage_CountObjects(page) >= kPreviewObjects;
}

// With annotations PDFium makes every note's pop-up anew in each render (on a
// page of 20,000 notes about 5 s and 200 MB that it keeps with the document).
constexpr int kSlowAnnotations = 1000;

bool slow_to_draw(FPDF_PAGE page) {
  return pdfium().FPDFPage_GetAnnotCount(page) >= kSlowAnnotations ||
         pdfium().FPDFPage_CountObjects(page) >= kPreviewObjects;
}

// The image scaled down to `size`, each pixel the mean of the source pixels
// its area covers.
RgbaImage scaled_down(const RgbaImage& from, ImageSize size) {
  RgbaImage out{size.width, size.height, std::vector<std::uint8_t>(std::size_t(size.width) * size.height * 4)};
  const auto span = [](std::uint32_t i, std::uint32_t to, std::uint32_t from_size) {
    const auto start = static_cast<std::uint32_t>(std::uint64_t(i) * from_size / to);
    const auto end = static_cast<std::uint32_t>((std::uint64_t(i + 1) * from_size + to - 1) / to);
    return std::pair{start, std::max(end, start + 1)};
  };
  for (std::uint32_t y = 0; y < size.height; ++y) {
    const auto [y0, y1] = span(y, size.height, from.height);
    for (std::uint32_t x = 0; x < size.width; ++x) {
      const auto [x0, x1] = span(x, size.width, from.width);
      std::uint32_t sum[4] = {};
      for (std::uint32_t sy = y0; sy < y1; ++sy) {
        const std::uint8_t* p = from.bytes.data() + (std::size_t(sy) * from.width + x0) * 4;
        for (std::uint32_t sx = x0; sx < x1; ++sx, p += 4)
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
      }
      const std::uint32_t count = (y1 - y0) * (x1 - x0);
      std::uint8_t* q = out.bytes.data() + (std::size_t(y) * size.width + x) * 4;
      for (int c = 0; c < 4; ++c) q[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return out;
}

// The kept image is at most this wide (a zoomed page's image is up to 144 MB),
// still wider than a thumbnail on a screen of four pixels per point.
constexpr std::uint32_t kKeptImageWidth = 512;

RgbaImage kept_copy(const RgbaImage& image) {
  if (image.width <= kKeptImageWidth) return image;
  const double height = std::round(double(image.height) * kKeptImageWidth / image.width);
  return scaled_down(image, ImageSize{kKeptImageWidth, static_cast<std::uint32_t>(std::max(height, 1.0))});
}

// A thumbnail scaled from the kept image of its page, when that image is at
// least as wide; the size is the one a render at this width would have.
std::optional<RgbaImage> thumbnail_from_kept(const EngineWorker& worker, const cmd::RenderPage& command) {
  const std::optional<EngineWorker::KeptImage>& kept = worker.kept_page_image;
  if (command.kind != RenderKind::Thumbnail || !kept || kept->doc != command.doc || kept->page != command.page ||
      kept->rotation != command.rotation)
    return std::nullopt;
  const std::optional<ImageSize> size =
      bitmap_size(kept->page_width, kept->page_height, std::clamp(command.width, kMinWidth, kMaxWidth));
  if (!size || size->width > kept->image.width || size->height > kept->image.height) return std::nullopt;
  return scaled_down(kept->image, *size);
}

}  // namespace

void handle_render_page(EngineWorker& worker, cmd::RenderPage command) {
  OpenDocument* document = worker.find(command.doc);
  if (document == nullptr) return;
  if (command.kind == RenderKind::Page) startup_step(StartupStep::FirstRenderAsked);
  if (std::optional<RgbaImage> thumbnail = thumbnail_from_kept(worker, command)) {
    worker.send_reply(reply::Rendered{std::move(thumbnail->bytes), command.doc, command.serial, thumbnail->width,
                                      thumbnail->height, command.page, command.kind, command.rotation});
    return;
  }
  PageHandle loaded;
  FPDF_PAGE page = worker.page_to_read(command.doc, document->handle(), command.page, loaded);
  if (page == nullptr) return;  // the view keeps what it shows
  const bool keep = command.kind == RenderKind::Page && slow_to_draw(page);
  auto send = [&](std::uint32_t width) {
    Result<RgbaImage> image = render_loaded_page(*document, page, width, command.rotation);
    if (!image || image->width == 0) return false;
    if (keep && width == command.width) {
      const bool turned = command.rotation % 180 == 90;
      const float w = pdfium().FPDF_GetPageWidthF(page), h = pdfium().FPDF_GetPageHeightF(page);
      worker.kept_page_image = EngineWorker::KeptImage{command.doc, command.page, command.rotation,
                                                       turned ? h : w, turned ? w : h, kept_copy(*image)};
    }
    worker.send_reply(reply::Rendered{std::move(image->bytes), command.doc, command.serial, image->width,
                                      image->height, command.page, command.kind, command.rotation});
    return true;
  };
  if (wants_preview(*document, page, command)) send(command.width / kPreviewDivisor);
  if (send(command.width) && command.kind == RenderKind::Page) startup_step(StartupStep::FirstPageRendered);
  if (keep) release_free_heap();
}

void handle_snapshot(EngineWorker& worker, cmd::Snapshot command) {
  const OpenDocument* document = worker.find(command.doc);
  if (document == nullptr) return;
  Result<RgbaImage> image = snapshot(*document, command);
  reply::Snapshot answer{{}, command.doc};
  if (image)
    answer.result = std::move(*image);
  else
    answer.result = std::unexpected(image.error().to_string());
  worker.send_reply(std::move(answer));
}
