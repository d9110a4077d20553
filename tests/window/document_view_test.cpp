// The document view in the program's own window on a private Xvfb: pages
// drawn as PDFium renders them, wheel scrolling, paging keys, Ctrl+wheel
// zoom and the hand tool. Positions saved at exit tell where the view is.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/positions.h"
#include "platform/window_shell.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "program_window.h"
#include "x_session.h"

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

constexpr int kBackground[3] = {217, 221, 226};  // the central panel's fill

// Ten letter pages, each with a wide black bar and its number, so a drawn
// page image is easy to tell from the placeholder. A strip in the left
// margin beside the bar tells the page on any row of the screen: its place
// between the page's edge and the bar is 4 + 7 × index points.
constexpr float kBarLeft = 80;
testpdf::Document fixture() {
  testpdf::Document document;
  for (int i = 0; i < 10; ++i) {
    testpdf::Page page;
    page.content = testpdf::black_rect(kBarLeft, 150, 452, 500) +
                   testpdf::text_at(80, 700, 40, "Page " + std::to_string(i + 1)) +
                   testpdf::black_rect(4 + 7.0f * static_cast<float>(i), 150, 5, 500);
    document.pages.push_back(page);
  }
  return document;
}

bool is_background(const std::uint8_t* p);
int view_top(const RgbaPixels& shot, int column);
int view_bottom(const RgbaPixels& shot);

// The pages whose strip is in the view, read row by row.
std::set<int> pages_shown(const RgbaPixels& shot) {
  std::set<int> shown;
  auto dark = [](const std::uint8_t* p) { return p[0] < 100 && p[1] < 100 && p[2] < 100; };
  // The rows of the document view, between the bars above and below it.
  const int bottom = view_bottom(shot);
  for (int y = view_top(shot, 5); y < bottom; y += 2) {
    const std::uint8_t* row = &shot.rgba[static_cast<std::size_t>(y) * shot.width * 4];
    int x = 0;
    auto skip = [&](auto&& keep_going) {
      while (x < shot.width && keep_going(&row[x * 4])) ++x;
      return x;
    };
    const int edge = skip(is_background);
    const int strip = skip([&](const std::uint8_t* p) { return !dark(p); });
    const int strip_end = skip(dark);
    const int bar = skip([&](const std::uint8_t* p) { return !dark(p); });
    const int bar_end = skip(dark);
    const double unit = static_cast<double>(bar - edge) / kBarLeft;  // pixels per point
    if (edge >= shot.width / 2 || unit < 0.5) continue;
    const double strip_width = (strip_end - strip) / unit;
    if (strip_width < 3 || strip_width > 7 || (bar_end - bar) / unit < 300) continue;
    const double index = ((strip - edge) / unit - 4) / 7;
    const long page = std::lround(index);
    if (std::abs(index - static_cast<double>(page)) < 0.3 && page >= 0 && page < 10)
      shown.insert(static_cast<int>(page));
  }
  return shown;
}

// "" when the view shows the page alone, drawn.
std::string shows_page(const RgbaPixels& shot, int page) {
  const std::set<int> shown = pages_shown(shot);
  if (shown == std::set<int>{page}) return "";
  std::string seen;
  for (int p : shown) seen += " " + std::to_string(p);
  return "pages shown:" + (seen.empty() ? std::string(" none") : seen) + ", waiting for " + std::to_string(page);
}

class ViewWindow : public xtest::ProgramWindow {
 public:
  ViewWindow() : pdf_(testpdf::write(dir().file("view.pdf"), fixture())) {
    // The view alone, without the side panel beside it, ready once the first
    // page's image is drawn: input before the document has its pages would
    // scroll nothing.
    if (start({pdf_}) && !xtest::close_side_panel(display(), window())) fail("the side panel did not close");
    if (ready()) settle([](const RgbaPixels& shot) { return shows_page(shot, 0); });
  }

  const std::string& pdf() const { return pdf_; }

  // With the button held, moves the pointer up to y until the view follows,
  // a pixel further each time the screen has not changed yet: a press and
  // moves that reach the program in one batch make no drag.
  bool drag_up_to(int x, int y) {
    const std::optional<RgbaPixels> before = screenshot();
    return xtest::poll_until([&] {
      move_to(x, y);
      const std::optional<RgbaPixels> now = screenshot();
      if (before && now && now->rgba != before->rgba) return true;
      y = std::max(y - 1, 0);
      return false;
    });
  }

  nlohmann::json close_and_read_position() { return ProgramWindow::close_and_read_position(pdf_); }

 private:
  std::string pdf_;
};

bool is_background(const std::uint8_t* p) {
  return std::abs(p[0] - kBackground[0]) <= 2 && std::abs(p[1] - kBackground[1]) <= 2 &&
         std::abs(p[2] - kBackground[2]) <= 2;
}

// The share of black pixels: drawn pages are about half black, placeholders none.
double black_share(const RgbaPixels& shot) {
  std::size_t black = 0;
  for (std::size_t i = 0; i < shot.rgba.size(); i += 4) black += shot.rgba[i] < 40 && shot.rgba[i + 1] < 40;
  return static_cast<double>(black) / static_cast<double>(shot.rgba.size() / 4);
}

// The first row of the document view in a column, below the strips above it.
int view_top(const RgbaPixels& shot, int column) {
  int top = 0;
  while (top < shot.height && !is_background(&shot.rgba[(top * shot.width + column) * 4])) ++top;
  return top;
}

// The row below the document view's last one, above the strips below it.
int view_bottom(const RgbaPixels& shot) {
  int bottom = shot.height;
  while (bottom > 0 && !is_background(&shot.rgba[((bottom - 1) * shot.width + 5) * 4])) --bottom;
  return bottom;
}

// The left and top edge of the first page on the screen.
std::pair<int, int> page_corner(const RgbaPixels& shot) {
  const int row = 100;
  int left = 0;
  while (left < shot.width && is_background(&shot.rgba[(row * shot.width + left) * 4])) ++left;
  const int column = left + 20;
  int top = view_top(shot, column);
  while (top < shot.height && is_background(&shot.rgba[(top * shot.width + column) * 4])) ++top;
  return {left, top};
}

// PDFium's own image of a page at a width, from a worker of the test's own.
RgbaPixels pdfium_rendering(const std::string& pdf, std::uint16_t page, std::uint32_t width) {
  testing_support::Worker worker;
  worker.open(1, pdf);
  worker.send(cmd::RenderPage{RenderKind::Page, page, 0, width, 1, 1});
  reply::Rendered rendered = worker.expect<reply::Rendered>();
  return RgbaPixels{std::move(rendered.rgba), static_cast<int>(rendered.width), static_cast<int>(rendered.height)};
}

// "" when the screen, from the page's corner on, matches the reference over
// what is visible.
std::string same_page(const RgbaPixels& shot, int left, int top, const RgbaPixels& reference) {
  const int width = std::min(reference.width, shot.width - left - 16);  // the scroll bar may cover the right
  const int height = std::min(reference.height, view_bottom(shot) - top);
  if (width <= 100 || height <= 100) return "the page shows " + std::to_string(width) + "x" + std::to_string(height);
  double total = 0;
  std::size_t far = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* s = &shot.rgba[((top + y) * shot.width + left + x) * 4];
      const std::uint8_t* r = &reference.rgba[(y * reference.width + x) * 4];
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(s[c] - r[c]));
      total += worst;
      far += worst > 64;
    }
  const double pixels = static_cast<double>(width) * height;
  if (total / pixels < 6.0 && static_cast<double>(far) / pixels < 0.03) return "";
  return "mean difference " + std::to_string(total / pixels) + ", far apart " +
         std::to_string(static_cast<double>(far) / pixels);
}

// The fit-width zoom the view computes for a letter page in the window.
float fit_width_zoom(int window_width) {
  return (static_cast<float>(window_width) - 28 - 18) / (612 * 1.3333334f);
}

}  // namespace

TEST(DocumentWindow, TheFirstPageLooksAsPdfiumRendersIt) {
  ViewWindow view;
  ASSERT_TRUE(view.ready()) << view.error();
  const int window_width = view.first().width;
  const auto width = static_cast<std::uint32_t>(std::lround(612 * 1.3333334f * fit_width_zoom(window_width)));
  const RgbaPixels reference = pdfium_rendering(view.pdf(), 0, width);
  xtest::Screen screen = view.wait_for([&](const RgbaPixels& shot) -> std::string {
    if (black_share(shot) <= 0.2) return "no page image";  // the image, not the placeholder
    const auto [left, top] = page_corner(shot);
    const int margin = top - view_top(shot, left + 20);
    if (margin != 14) return "the page's top is " + std::to_string(margin) + " px below the view's";
    return same_page(shot, left, top, reference);
  });
  EXPECT_TRUE(screen) << screen.problem;
}

TEST(DocumentWindow, TheWheelScrollsToLaterPagesAndTheyAreDrawn) {
  ViewWindow view;
  ASSERT_TRUE(view.ready()) << view.error();
  view.move_to(590, 380);
  // Two and a half pages of 1,481 points, at 75 points per notch.
  view.tool({"xdotool", "click", "--repeat", "50", "--delay", "10", "5"});
  xtest::Screen screen = view.wait_for([](const RgbaPixels& shot) { return shows_page(shot, 2); });
  EXPECT_TRUE(screen) << screen.problem;
  nlohmann::json position = view.close_and_read_position();
  EXPECT_EQ(position.value("page", -1), 2);
}

TEST(DocumentWindow, PageDownAndEndMoveThroughTheDocument) {
  struct Step {
    const char* key;
    int page;  // on the screen before the next key
  };
  // One key at a time: the view model steps from the page it is on, so
  // presses that reach it in one frame move one page (a fault of its own).
  const std::vector<Step> runs[] = {{{"Next", 1}, {"Next", 2}, {"Next", 3}}, {{"End", 9}}};
  for (const std::vector<Step>& steps : runs) {
    ViewWindow view;
    ASSERT_TRUE(view.ready()) << view.error();
    for (const Step& step : steps) {
      view.tool({"xdotool", "key", step.key});
      xtest::Screen screen = view.wait_for([&](const RgbaPixels& shot) { return shows_page(shot, step.page); });
      ASSERT_TRUE(screen) << step.key << ": " << screen.problem;
    }
    EXPECT_EQ(view.close_and_read_position().value("page", -1), steps.back().page);
  }
}

TEST(DocumentWindow, CtrlWheelZoomsAndTheViewIsRenderedAgainSharp) {
  ViewWindow view;
  ASSERT_TRUE(view.ready()) << view.error();
  view.move_to(590, 380);
  const float zoom = fit_width_zoom(view.first().width) * 1.1f;
  const auto width = static_cast<std::uint32_t>(std::lround(612 * 1.3333334f * zoom));
  const RgbaPixels reference = pdfium_rendering(view.pdf(), 0, width);
  // Control stays down until the zoom is on the screen: the shell reads the
  // modifiers when it takes the wheel event, which may be after a release.
  view.tool({"xdotool", "keydown", "ctrl"});
  view.tool({"xdotool", "click", "4"});
  // At the new size, as PDFium renders it at that size: not the old image stretched.
  xtest::Screen screen = view.wait_for([&](const RgbaPixels& shot) {
    const auto [left, top] = page_corner(shot);
    return same_page(shot, left, top, reference);
  });
  view.tool({"xdotool", "keyup", "ctrl"});
  EXPECT_TRUE(screen) << screen.problem;
  nlohmann::json position = view.close_and_read_position();
  EXPECT_EQ(position.value("fit", ""), "zoom");
  EXPECT_NEAR(position.value("zoom", 0.0f), zoom, 1e-3);
}

TEST(DocumentWindow, TheHandToolDragsTheView) {
  ViewWindow view;
  ASSERT_TRUE(view.ready()) << view.error();
  // Three upward drags of 650 points move the view down by about 1,950.
  for (int i = 0; i < 3; ++i) {
    view.move_to(590, 700);
    view.tool({"xdotool", "mousedown", "1"});
    for (int y = 650; y >= 50; y -= 50) ASSERT_TRUE(view.drag_up_to(590, y)) << "the view does not follow";
    view.tool({"xdotool", "mouseup", "1"});
  }
  xtest::Screen screen = view.wait_for([](const RgbaPixels& shot) { return shows_page(shot, 1); });
  EXPECT_TRUE(screen) << screen.problem;
  EXPECT_EQ(view.close_and_read_position().value("page", -1), 1);
}
