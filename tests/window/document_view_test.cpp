// The document view in the program's own window on a private Xvfb: pages
// drawn as PDFium renders them, wheel scrolling, paging keys, Ctrl+wheel
// zoom and the hand tool. Positions saved at exit tell where the view is.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/positions.h"
#include "platform/window_shell.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "x_session.h"

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

constexpr int kBackground[3] = {217, 221, 226};  // the central panel's fill

// Ten letter pages, each with a wide black bar and its number, so a drawn
// page image is easy to tell from the placeholder.
testpdf::Document fixture() {
  testpdf::Document document;
  for (int i = 0; i < 10; ++i) {
    testpdf::Page page;
    page.content = testpdf::black_rect(80, 150, 452, 500) +
                   testpdf::text_at(80, 700, 40, "Page " + std::to_string(i + 1)) +
                   testpdf::black_rect(80 + 30 * i, 660, 20, 20);
    document.pages.push_back(page);
  }
  return document;
}

class ViewWindow {
 public:
  ViewWindow() {
    pdf_ = testpdf::write(dir_.file("view.pdf"), fixture());
    std::map<std::string, std::optional<std::string>> env = {
        {"DISPLAY", x_.display()},         {"WAYLAND_DISPLAY", std::nullopt},
        {"APPDATA", dir_.file("settings")}, {"LOCALAPPDATA", dir_.file("local")},
        {"QUILLORA_NO_UPDATE", "1"},       {"LANG", "C.UTF-8"},
        {"LANGUAGE", std::nullopt},        {"LC_ALL", std::nullopt},
        {"QUILLORA_RENDERER", "opengl"},   {"GDK_SCALE", std::nullopt}};
    program_.emplace(std::vector<std::string>{QUILLORA_EXECUTABLE, pdf_}, env, dir_.file("out"), dir_.file("err"));
    std::string window;
    for (int i = 0; i < 200 && window.empty(); ++i) {
      xtest::Output found = tool({"xdotool", "search", "--onlyvisible", "--classname", "quillora"});
      if (found.code == 0 && !found.out.empty()) window = found.out.substr(0, found.out.find('\n'));
      else std::this_thread::sleep_for(100ms);
    }
    if (window.empty()) return;
    // The document is open once the title names it.
    for (int i = 0; i < 200; ++i) {
      if (tool({"xdotool", "getwindowname", window}).out.starts_with("view.pdf")) {
        window_ = window;
        tool({"xdotool", "windowfocus", "--sync", window_});
        return;
      }
      std::this_thread::sleep_for(100ms);
    }
  }

  bool ready() const { return !window_.empty(); }
  std::string error() { return read_file(dir_.file("err")); }
  const std::string& pdf() const { return pdf_; }

  xtest::Output tool(const std::vector<std::string>& argv) { return xtest::run_tool(argv, x_.display(), 20s); }
  // Moves the pointer to a point of the window.
  void move_to(int x, int y) {
    tool({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y)});
  }

  std::optional<RgbaPixels> screenshot() {
    xtest::Output shot = tool({"import", "-window", window_, "png:-"});
    if (shot.code != 0) return std::nullopt;
    return decode_png(reinterpret_cast<const unsigned char*>(shot.out.data()), shot.out.size());
  }

  // A screenshot once two in a row agree (the images have arrived).
  std::optional<RgbaPixels> settled_screenshot() {
    std::optional<RgbaPixels> last = screenshot();
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(150ms);
      std::optional<RgbaPixels> next = screenshot();
      if (last && next && next->rgba == last->rgba) return next;
      last = std::move(next);
    }
    return last;
  }

  // Ends the program the way a window manager's close does; the positions
  // file then holds the view's page, zoom and fit.
  nlohmann::json close_and_read_position() {
    kill(program_->pid(), SIGTERM);
    EXPECT_EQ(program_->wait(15s), 0);
    const std::string text = read_file(dir_.file("settings") + "/Quillora/posisi.json");
    nlohmann::json all = nlohmann::json::parse(text, nullptr, false);
    if (!all.is_object() || !all.contains(position_key(pdf_))) {
      ADD_FAILURE() << "no position in: " << text;
      return {};
    }
    return all[position_key(pdf_)];
  }

 private:
  xtest::XServer x_;
  TempDir dir_;
  std::string pdf_;
  std::optional<xtest::Child> program_;
  std::string window_;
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

// Compares the reference with the screen from the page's corner on, over what is visible.
void expect_same_page(const RgbaPixels& shot, int left, int top, const RgbaPixels& reference) {
  const int width = std::min(reference.width, shot.width - left - 16);  // the scroll bar may cover the right
  const int height = std::min(reference.height, view_bottom(shot) - top);
  ASSERT_GT(width, 100);
  ASSERT_GT(height, 100);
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
  EXPECT_LT(total / pixels, 6.0);
  EXPECT_LT(static_cast<double>(far) / pixels, 0.03);
}

// The fit-width zoom the view computes for a letter page in the window.
float fit_width_zoom(int window_width) {
  return (static_cast<float>(window_width) - 28 - 18) / (612 * 1.3333334f);
}

}  // namespace

TEST(DocumentWindow, TheFirstPageLooksAsPdfiumRendersIt) {
  ViewWindow view;
  ASSERT_TRUE(view.ready()) << view.error();
  std::optional<RgbaPixels> shot = view.settled_screenshot();
  ASSERT_TRUE(shot);
  EXPECT_GT(black_share(*shot), 0.2);  // the image, not the placeholder
  const auto [left, top] = page_corner(*shot);
  EXPECT_EQ(top - view_top(*shot, left + 20), 14);
  const auto width = static_cast<std::uint32_t>(std::lround(612 * 1.3333334f * fit_width_zoom(shot->width)));
  expect_same_page(*shot, left, top, pdfium_rendering(view.pdf(), 0, width));
}

TEST(DocumentWindow, TheWheelScrollsToLaterPagesAndTheyAreDrawn) {
  ViewWindow view;
  ASSERT_TRUE(view.ready()) << view.error();
  view.move_to(590, 380);
  view.settled_screenshot();
  // Two and a half pages of 1,481 points, at 75 points per notch.
  view.tool({"xdotool", "click", "--repeat", "50", "--delay", "10", "5"});
  std::optional<RgbaPixels> shot = view.settled_screenshot();
  ASSERT_TRUE(shot);
  EXPECT_GT(black_share(*shot), 0.1);
  nlohmann::json position = view.close_and_read_position();
  EXPECT_EQ(position.value("page", -1), 2);
}

TEST(DocumentWindow, PageDownAndEndMoveThroughTheDocument) {
  {
    ViewWindow view;
    ASSERT_TRUE(view.ready()) << view.error();
    view.tool({"xdotool", "key", "--delay", "100", "Next", "Next", "Next"});
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(view.close_and_read_position().value("page", -1), 3);
  }
  {
    ViewWindow view;
    ASSERT_TRUE(view.ready()) << view.error();
    view.tool({"xdotool", "key", "End"});
    std::optional<RgbaPixels> shot = view.settled_screenshot();
    ASSERT_TRUE(shot);
    EXPECT_GT(black_share(*shot), 0.1);  // the last page is drawn
    EXPECT_EQ(view.close_and_read_position().value("page", -1), 9);
  }
}

TEST(DocumentWindow, CtrlWheelZoomsAndTheViewIsRenderedAgainSharp) {
  ViewWindow view;
  ASSERT_TRUE(view.ready()) << view.error();
  view.move_to(590, 380);
  std::optional<RgbaPixels> before = view.settled_screenshot();
  ASSERT_TRUE(before);
  view.tool({"xdotool", "keydown", "ctrl", "click", "4", "keyup", "ctrl"});
  std::optional<RgbaPixels> shot = view.settled_screenshot();
  ASSERT_TRUE(shot);
  nlohmann::json position = view.close_and_read_position();
  EXPECT_EQ(position.value("fit", ""), "zoom");
  const float zoom = position.value("zoom", 0.0f);
  EXPECT_NEAR(zoom, fit_width_zoom(before->width) * 1.1f, 1e-3);
  // At the new size, as PDFium renders it at that size: not the old image stretched.
  const auto [left, top] = page_corner(*shot);
  const auto width = static_cast<std::uint32_t>(std::lround(612 * 1.3333334f * zoom));
  expect_same_page(*shot, left, top, pdfium_rendering(view.pdf(), 0, width));
}

TEST(DocumentWindow, TheHandToolDragsTheView) {
  ViewWindow view;
  ASSERT_TRUE(view.ready()) << view.error();
  view.settled_screenshot();
  // Three upward drags of 650 points move the view down by about 1,950.
  for (int i = 0; i < 3; ++i) {
    view.move_to(590, 700);
    view.tool({"xdotool", "mousedown", "1"});
    for (int y = 650; y >= 50; y -= 50) view.move_to(590, y);
    view.tool({"xdotool", "mouseup", "1"});
  }
  std::optional<RgbaPixels> shot = view.settled_screenshot();
  ASSERT_TRUE(shot);
  EXPECT_GT(black_share(*shot), 0.1);
  EXPECT_EQ(view.close_and_read_position().value("page", -1), 1);
}
