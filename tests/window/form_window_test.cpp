// A form filled in the program's own window on a private Xvfb: a name typed
// into a text field, a check box ticked and an option chosen from a combo
// box's list, all with real pointer and key events; then Ctrl+S, and the
// values are drawn again by a new process and read by other tools
// (mutool, pdftotext). The page is found by the black bar at its top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "support/harness.h"
#include "support/pdf_writer.h"
#include "program_window.h"
#include "screen_pixels.h"
#include "x_session.h"

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

constexpr int kBackground[3] = {217, 221, 226};  // the central panel's fill
constexpr float kBarLeft = 72, kBarBottom = 740, kBarWidth = 468, kBarHeight = 20;

struct Box {
  float left, bottom, right, top;  // PDF points
};
constexpr Box kName{72, 600, 300, 624};
constexpr Box kAgree{72, 560, 90, 578};
constexpr Box kColour{72, 500, 300, 520};
constexpr Box kColourText{72, 500, 270, 520};  // without the engine's arrow button at the right

std::string rect_of(const Box& b) {
  return fmt::format("/Rect [{} {} {} {}]", b.left, b.bottom, b.right, b.top);
}

// A form XObject with this content.
std::string appearance(const std::string& content) {
  return fmt::format("<< /Type /XObject /Subtype /Form /BBox [0 0 18 18] /Length {} >>\nstream\n{}\nendstream",
                     content.size(), content);
}

// One letter page with a black bar near its top, a text field, a check box
// whose "on" look is a black square, and a combo box with nothing chosen.
testpdf::Document fixture() {
  testpdf::Document document;
  testpdf::Page page;
  page.content = testpdf::black_rect(kBarLeft, kBarBottom, kBarWidth, kBarHeight);
  const std::string widget = "/Type /Annot /Subtype /Widget /P @P /F 4 /DA (/Helv 12 Tf 0 g) ";
  page.annots = {
      "<< " + widget + rect_of(kName) + " /FT /Tx /T (name) /V () >>",
      "<< " + widget + rect_of(kAgree) + " /FT /Btn /T (agree) /V /Off /AS /Off /AP << /N << /Yes @O0 /Off @O1 >> >> >>",
      "<< " + widget + rect_of(kColour) + " /FT /Ch /Ff 131072 /T (colour) /Opt [(Red) (Green) (Blue)] >>",
  };
  document.pages.push_back(page);
  document.objects = {appearance("0 g 3 3 12 12 re f"), appearance("")};
  document.acroform = "<< /Fields [@W0 @W1 @W2] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv @F >> >> >>";
  return document;
}

using xtest::near;
const std::uint8_t* pixel(const RgbaPixels& shot, int x, int y) {
  return &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
}
bool is_background(const std::uint8_t* p) { return near(p, kBackground[0], kBackground[1], kBackground[2], 2); }

// Where the page lies on the screen, from its black bar.
struct Placement {
  double left = 0, top = 0, scale = 0;  // pixels per PDF point
  double x(float pdf_x) const { return left + pdf_x * scale; }
  double y(float pdf_y) const { return top + (792 - pdf_y) * scale; }
};

// The first row with an unbroken black run as wide as the bar, inside the
// document view (below the bars above it).
std::optional<Placement> find_page(const RgbaPixels& shot) {
  int y = 0;
  while (y < shot.height && !is_background(pixel(shot, 5, y))) ++y;
  for (; y < shot.height; ++y) {
    int first = -1;
    for (int x = 0; x < shot.width; ++x) {
      const std::uint8_t* p = pixel(shot, x, y);
      const bool black = p[0] < 40 && p[1] < 40 && p[2] < 40;
      if (black && first < 0) first = x;
      if (!black && first >= 0) {
        if (x - first >= 200) {
          Placement placement;
          placement.scale = (x - first) / static_cast<double>(kBarWidth);
          placement.left = first - kBarLeft * placement.scale;
          placement.top = y - (792 - kBarBottom - kBarHeight) * placement.scale;
          return placement;
        }
        first = -1;
      }
    }
  }
  return std::nullopt;
}

// Pixels inside a box (grown by `grow` pixels on each side) that pass a test.
template <class Test>
std::size_t count_in(const RgbaPixels& shot, const Placement& page, const Box& box, int grow, Test test) {
  std::size_t count = 0;
  const int x0 = std::max(0, static_cast<int>(page.x(box.left)) - grow);
  const int x1 = std::min(shot.width, static_cast<int>(page.x(box.right)) + grow);
  const int y0 = std::max(0, static_cast<int>(page.y(box.top)) - grow);
  const int y1 = std::min(shot.height, static_cast<int>(page.y(box.bottom)) + grow);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) count += test(pixel(shot, x, y));
  return count;
}
bool dark(const std::uint8_t* p) { return p[0] < 110 && p[1] < 110 && p[2] < 110; }
// The light tint over a field that can be changed, on white paper.
bool tint(const std::uint8_t* p) { return near(p, 245, 255, 255, 3); }
// The outline of the toolkit's frames (the editor's field, the option list).
bool outline(const std::uint8_t* p) { return near(p, 208, 215, 222, 8); }

class FormWindow : public xtest::ProgramWindow {
 public:
  FormWindow() : pdf_(testpdf::write(dir().file("form.pdf"), fixture())) { restart(); }

  // Ends the program (when it runs) and starts it on the file: ready once
  // the page shows alone, without the side panel beside it.
  void restart() {
    if (!start({pdf_})) return;
    if (auto found = settle_without_side_panel<Placement>(find_page)) page_ = *found;
  }

  const std::string& pdf() const { return pdf_; }
  const Placement& page() const { return page_; }

  void click_in(const Box& box) { click_at(page_.x((box.left + box.right) / 2), page_.y((box.bottom + box.top) / 2)); }
  // Waits until the field shows its tint: its page's fields have arrived.
  bool wait_for_field(const Box& box) {
    return static_cast<bool>(wait_for([&](const RgbaPixels& shot) {
      return count_in(shot, page_, box, -2, tint) > 20 ? "" : std::string("the field has no tint yet");
    }));
  }

 private:
  std::string pdf_;
  Placement page_;
};

// The middles of the option list's text lines below the combo box, top to
// bottom. Only the left of the list is read: the field's name, shown by the
// pointer at the field's middle, may reach below the field.
std::vector<double> option_rows(const RgbaPixels& shot, const Placement& page) {
  const int x0 = static_cast<int>(page.x(kColour.left)) + 2, x1 = x0 + 80;
  const int y0 = static_cast<int>(page.y(kColour.bottom)) + 2;
  std::vector<double> rows;
  int start = -1;
  for (int y = y0; y < std::min(shot.height, y0 + 95); ++y) {  // above the status bar
    bool ink = false;
    for (int x = x0; x < x1 && !ink; ++x) ink = dark(pixel(shot, x, y));
    if (ink && start < 0) start = y;
    if (!ink && start >= 0) {
      rows.push_back((start + y - 1) / 2.0);
      start = -1;
    }
  }
  return rows;
}

std::string shows_values(const RgbaPixels& shot, const Placement& page) {
  if (count_in(shot, page, kName, -3, dark) < 20) return "no name in the text field";
  if (count_in(shot, page, kAgree, -2, dark) < 40) return "the check box is not ticked";
  if (count_in(shot, page, kColour, -3, dark) < 20) return "no option in the combo box";
  return "";
}

}  // namespace

TEST(FormWindow, AFormFilledInPlaceIsSavedAndReadBack) {
  FormWindow w;
  ASSERT_TRUE(w.ready()) << w.error();
  const Placement& page = w.page();

  // The text field: a click opens the editor over it, typing fills it, Enter ends the edit.
  ASSERT_TRUE(w.wait_for_field(kName)) << w.error();
  w.click_in(kName);
  ASSERT_TRUE(w.wait_for([&](const RgbaPixels& shot) {
    return count_in(shot, page, kName, 3, outline) > 100 ? "" : std::string("no editor over the field");
  }));
  w.tool({"xdotool", "type", "--delay", "40", "Siti"});
  ASSERT_TRUE(w.wait_for([&](const RgbaPixels& shot) {
    return count_in(shot, page, kName, 0, dark) > 20 ? "" : std::string("the typing is not shown");
  }));
  w.tool({"xdotool", "key", "Return"});
  ASSERT_TRUE(w.wait_for([&](const RgbaPixels& shot) {
    if (count_in(shot, page, kName, 3, outline) > 100) return std::string("the editor is still open");
    return count_in(shot, page, kName, -3, dark) > 20 ? "" : std::string("the page does not show the name");
  })) << w.error();

  // The check box: one click ticks it.
  ASSERT_TRUE(w.wait_for_field(kAgree));
  w.click_in(kAgree);
  ASSERT_TRUE(w.wait_for([&](const RgbaPixels& shot) {
    return count_in(shot, page, kAgree, -2, dark) > 40 ? "" : std::string("the check box is not ticked");
  }));

  // The combo box: a click opens the list below it, a click on a row chooses.
  ASSERT_TRUE(w.wait_for_field(kColour));
  w.click_in(kColour);
  xtest::Screen list = w.wait_for([&](const RgbaPixels& shot) {
    const std::vector<double> rows = option_rows(shot, page);
    return rows.size() == 3 ? "" : fmt::format("{} lines of options below the combo box: {} from {}", rows.size(), fmt::join(rows, " "), page.y(kColour.bottom));
  });
  ASSERT_TRUE(list) << list.problem;
  const double blue = option_rows(*list.shot, page)[2];
  w.click_at(page.x(kColour.left) + 30, blue);
  ASSERT_TRUE(w.wait_for([&](const RgbaPixels& shot) {
    if (!option_rows(shot, page).empty()) return std::string("the list is still open");
    return count_in(shot, page, kColourText, -3, dark) > 20 ? "" : std::string("the combo box shows no option");
  })) << w.error();

  // Saved in place, and what another reader finds there.
  w.tool({"xdotool", "key", "ctrl+s"});
  std::string objects;
  EXPECT_TRUE(xtest::poll_until([&] {
    objects = w.tool({"mutool", "show", "-g", w.pdf(), "grep"}).out;
    return objects.find("/V(Siti)") != std::string::npos && objects.find("/V(Blue)") != std::string::npos &&
           objects.find("/AS/Yes") != std::string::npos;
  })) << objects;
  const std::string text = w.tool({"pdftotext", w.pdf(), "-"}).out;
  EXPECT_NE(text.find("Siti"), std::string::npos) << text;
  EXPECT_NE(text.find("Blue"), std::string::npos) << text;

  // A new process draws the saved values.
  w.restart();
  ASSERT_TRUE(w.ready()) << w.error();
  xtest::Screen reopened = w.wait_for([&](const RgbaPixels& shot) { return shows_values(shot, w.page()); });
  EXPECT_TRUE(reopened) << reopened.problem;
}
