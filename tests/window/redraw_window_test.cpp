// What changes inside a frame reaches the screen without further input, in
// the program's own window on a private Xvfb (no window manager): a dialog
// closed by its own button, the tab it closed, the page field after the
// Next-page button, and the whole window after full screen is left. After
// the action under test no input reaches the program; the tests wait on what
// is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include <imgui.h>

#include "app/app_state.h"
#include "channel.h"
#include "pdf/engine_client.h"
#include "platform/fonts.h"
#include "support/harness.h"
#include "support/headless_ui.h"
#include "support/pdf_writer.h"
#include "ui/item_rects.h"
#include "ui/theme.h"
#include "ui/unsaved_marks_dialog.h"
#include "program_window.h"
#include "screen_pixels.h"
#include "x_session.h"

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

using xtest::count_near;
using xtest::longest_run;
using xtest::near;
using xtest::pixel_at;

// A dialog's title bar: the top-most window's highlight, wider than any
// selected button or tab.
bool dialog_shown(const RgbaPixels& shot) { return longest_run(shot, 228, 239, 250, 2).length > 200; }

// The rows of the document view, between the bars above and below.
int view_top() { return xtest::kBarsAbove; }
int view_bottom(const RgbaPixels& shot) { return shot.height - xtest::kBarsBelow; }

// The widest black run in the document view: the bar each fixture page
// carries near its top.
int bar_width(const RgbaPixels& shot) {
  return longest_run(shot, 0, 0, 0, 40, view_top(), view_bottom(shot)).length;
}

class Program : public xtest::ProgramWindow {
 public:
  explicit Program(const std::vector<std::string>& files) { start(files, {{"USERNAME", "Tester"}}); }
  // Press and release sent back to back (xdotool's own click waits between
  // them): they reach the program in one batch.
  void tap_at(double x, double y, int button = 1) {
    move_to(x, y);
    tool({"xdotool", "mousedown", std::to_string(button), "mouseup", std::to_string(button)});
  }
};

// Where the unsaved-marks question's buttons lie in the program's 1180 x 760
// window, for a tab of that title: the dialog laid out headless with the
// program's theme and fonts, its buttons found under their names.
std::map<std::string, ImVec2> unsaved_marks_buttons(const std::string& title) {
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().DisplaySize = ImVec2(1180, 760);
  apply_light_theme(ImGui::GetStyle());
  build_fonts(1.0f);
  record_item_rects(true);
  std::map<std::string, ImVec2> buttons;
  {
    auto link = make_engine_link([] {});
    auto [ms, mr] = make_channel<UpdateMessage>();
    auto [rs, rr] = make_channel<UpdateCheckRequest>();
    AppState app(std::move(link.first), std::move(mr), std::move(rs));
    app.tabs.emplace_back("/nowhere/" + title, title, DocId{1});
    app.tabs.back().dirty = true;
    app.pending_close = PendingClose{PendingClose::Kind::CloseTab, 1};
    HeadlessUi ui;
    for (int i = 0; i < 3; ++i) {
      ImGui::NewFrame();
      show_unsaved_marks_window(app, ui);
      ImGui::Render();
    }
    for (const char* name : {"Save", "Don't save", "Cancel"})
      if (const std::optional<ItemRect> rect = item_rect(std::string("unsaved/") + name))
        buttons[name] = rect->centre();
  }
  record_item_rects(false);
  ImGui::DestroyContext();
  return buttons;
}

}  // namespace

// Ctrl+W on a tab with unsaved marks asks first; Cancel closes the question
// and leaves the document, "Don't save" closes the question and the tab.
// Each button acts after the frame drew the dialog, in a frame of its own.
TEST(RedrawWindow, TheUnsavedMarksQuestionAndItsTabGoAsSoonAsAButtonIsClicked) {
  const std::map<std::string, ImVec2> buttons = unsaved_marks_buttons("marks.pdf");
  ASSERT_EQ(buttons.size(), 3u);
  TempDir files;
  testpdf::Document document;
  testpdf::Page page;
  page.content = testpdf::black_rect(72, 700, 468, 20) + testpdf::text_at(72, 600, 28, "Quillora marks this line");
  document.pages.push_back(page);
  const std::string pdf = testpdf::write(files.file("marks.pdf"), document);
  Program w({pdf});
  ASSERT_TRUE(w.ready()) << w.error();
  // The page's bar, and where the line of text lies under it.
  const xtest::Screen shown = w.wait_for([](const RgbaPixels& shot) {
    return bar_width(shot) > 300 ? std::string() : std::string("no page yet");
  });
  ASSERT_TRUE(shown) << shown.problem << w.error();
  const auto [bar, bar_row] = longest_run(*shown.shot, 0, 0, 0, 40, view_top(), view_bottom(*shown.shot));
  const double scale = bar / 468.0;
  int bar_left = 0;
  while (!near(pixel_at(*shown.shot, bar_left, bar_row), 0, 0, 0, 40)) ++bar_left;
  const double line_x = bar_left + 100 * scale, line_y = bar_row + (720 - 600 - 9) * scale;
  w.focus();

  // A highlight over the whole page's text: selected with Ctrl+A, marked
  // from the page's menu with its yellow swatch.
  const auto tinted = [](const RgbaPixels& shot) { return count_near(shot, 180, 207, 236, 6) > 200; };
  ASSERT_TRUE(xtest::poll_until([&] {
    w.key("ctrl+a");
    return static_cast<bool>(w.wait_for([&](const RgbaPixels& shot) {
      return tinted(shot) ? "" : std::string("nothing selected");
    }, 5s));
  })) << w.error();
  std::optional<std::pair<int, int>> swatch;
  ASSERT_TRUE(xtest::poll_until([&] {
    w.tap_at(line_x, line_y, 3);
    return static_cast<bool>(w.wait_for([&](const RgbaPixels& shot) {
      // The swatch: a small button filled with the highlight's yellow.
      int x0 = shot.width, y0 = shot.height, x1 = -1, y1 = -1;
      for (int y = view_top(); y < view_bottom(shot); ++y)
        for (int x = 0; x < shot.width; ++x)
          if (near(pixel_at(shot, x, y), 255, 235, 59, 8)) {
            x0 = std::min(x0, x), y0 = std::min(y0, y);
            x1 = std::max(x1, x), y1 = std::max(y1, y);
          }
      if (x1 < 0 || x1 - x0 > 24 || y1 - y0 > 20) return std::string("no menu with the yellow swatch");
      swatch = std::pair<int, int>{(x0 + x1) / 2, (y0 + y1) / 2};
      return std::string();
    }, 5s));
  })) << w.error();
  w.tap_at(swatch->first, swatch->second);
  const auto highlighted = [](const RgbaPixels& shot) { return count_near(shot, 255, 235, 59, 30) > 2000; };
  ASSERT_TRUE(w.wait_for([&](const RgbaPixels& shot) {
    return highlighted(shot) && !dialog_shown(shot) ? "" : std::string("no highlight yet");
  })) << w.error();

  // Cancel: the question goes, the marked document stays.
  w.move_to(900, 600);
  w.key("ctrl+w");
  ASSERT_TRUE(w.wait_for([&](const RgbaPixels& shot) {
    return dialog_shown(shot) ? "" : std::string("no question yet");
  })) << w.error();
  w.tap_at(buttons.at("Cancel").x, buttons.at("Cancel").y);
  const xtest::Screen cancelled = w.wait_for([&](const RgbaPixels& shot) {
    if (dialog_shown(shot)) return std::string("the question is still drawn");
    return highlighted(shot) ? "" : std::string("the document is gone");
  });
  EXPECT_TRUE(cancelled) << cancelled.problem << w.error();

  // "Don't save": the question and the tab go; the start page shows.
  w.move_to(900, 600);
  w.key("ctrl+w");
  ASSERT_TRUE(w.wait_for([&](const RgbaPixels& shot) {
    return dialog_shown(shot) ? "" : std::string("no question yet");
  })) << w.error();
  w.tap_at(buttons.at("Don't save").x, buttons.at("Don't save").y);
  const xtest::Screen closed = w.wait_for([&](const RgbaPixels& shot) {
    if (dialog_shown(shot)) return std::string("the question is still drawn");
    if (highlighted(shot)) return std::string("the closed document is still drawn");
    return xtest::start_page(shot);
  });
  EXPECT_TRUE(closed) << closed.problem << w.error();
  EXPECT_EQ(xtest::window_title(w.display(), w.window()), "Quillora");
}

// The status bar is drawn before the view moves the current page; the
// frame after shows the page the view went to, without further input. The
// pages are drawn once beforehand, so no render reply brings a frame.
TEST(RedrawWindow, ThePageFieldShowsEachPageTheNextButtonGoesTo) {
  TempDir files;
  testpdf::Document document;
  for (int i = 0; i < 5; ++i) {
    testpdf::Page page;
    page.content = testpdf::black_rect(72, 700, 100.0f + 60.0f * static_cast<float>(i), 20);
    document.pages.push_back(page);
  }
  const std::string pdf = testpdf::write(files.file("pages.pdf"), document);
  Program w({pdf});
  ASSERT_TRUE(w.ready()) << w.error();
  ASSERT_TRUE(xtest::close_side_panel(w.display(), w.window())) << w.error();
  const xtest::Screen first = w.wait_for([](const RgbaPixels& shot) {
    return bar_width(shot) > 50 ? std::string() : std::string("no page yet");
  });
  ASSERT_TRUE(first) << first.problem << w.error();
  const int first_bar = bar_width(*first.shot);
  // Each page's bar is 60 points wider than the one before.
  const auto showing_page = [&](int page) {
    return [&, page](const RgbaPixels& shot) {
      const int width = bar_width(shot);
      const double expected = first_bar * (100.0 + 60.0 * page) / 100.0;
      return std::abs(width - expected) <= 4 ? std::string() : "a bar " + std::to_string(width) + " px wide";
    };
  };

  // The Next-page button: on the first page the leftmost accent-blue icon
  // of the status bar (First and Previous are greyed).
  const RgbaPixels& shot = *first.shot;
  const int strip_top = shot.height - 28, strip_bottom = shot.height - 2;
  int next_left = -1, next_right = -1;
  for (int x = 0; x < shot.width / 2 && (next_right < 0 || x <= next_right + 1); ++x) {
    bool accent = false;
    for (int y = strip_top; y < strip_bottom && !accent; ++y) accent = near(pixel_at(shot, x, y), 31, 111, 198, 24);
    if (!accent) continue;
    if (next_left < 0) next_left = x;
    next_right = x;
  }
  ASSERT_GE(next_left, 0) << "no Next-page button found";
  // The page field: the white box left of Next, seen along a row below its
  // number and the page count after it; the picture from its left edge to
  // just before Next's hover fill.
  const int below_digits = shot.height - 7;
  int field_left = next_left;
  while (field_left > 0 && !near(pixel_at(shot, field_left, below_digits), 255, 255, 255, 0)) --field_left;
  while (field_left > 0 && near(pixel_at(shot, field_left - 1, below_digits), 255, 255, 255, 0)) --field_left;
  ASSERT_GT(field_left, 0) << "no page field found";
  const auto field = [&](const RgbaPixels& s) {
    std::vector<std::uint8_t> out;
    for (int y = strip_top; y < strip_bottom; ++y)
      out.insert(out.end(), pixel_at(s, field_left, y), pixel_at(s, next_left - 12, y));
    return out;
  };

  // Each page once by its key, the pointer away from the bar: what the
  // field shows for it.
  std::vector<std::vector<std::uint8_t>> fields{field(shot)};
  w.focus();
  for (int page = 1; page < 5; ++page) {
    w.key("Page_Down");
    const xtest::Screen moved = w.wait_for(showing_page(page));
    ASSERT_TRUE(moved) << "page " << page + 1 << ": " << moved.problem << w.error();
    fields.push_back(field(*moved.shot));
    for (int before = 0; before < page; ++before)
      ASSERT_TRUE(fields[before] != fields.back()) << "page " << page + 1 << " shows the field of page " << before + 1;
  }
  w.key("Home");
  ASSERT_TRUE(w.wait_for(showing_page(0))) << w.error();

  // The button, clicked page after page: the field shows the page on the
  // screen each time. (Next's tooltip lies right of it, off the field.)
  const double next_x = (next_left + next_right) / 2.0, next_y = (strip_top + strip_bottom) / 2.0;
  w.move_to(next_x, next_y);
  for (int page = 1; page < 5; ++page) {
    w.tap_at(next_x, next_y);
    const xtest::Screen moved = w.wait_for(showing_page(page));
    ASSERT_TRUE(moved) << "page " << page + 1 << ": " << moved.problem << w.error();
    EXPECT_TRUE(field(*moved.shot) == fields[page]) << "on page " << page + 1 << " the field shows another page";
  }
}

// Without a window manager the window keeps its size in full screen; after
// leaving it, and after a resize, the frame is laid out at the window's size.
TEST(RedrawWindow, AfterFullScreenAndAResizeTheFrameFillsTheWindow) {
  Program w({});
  ASSERT_TRUE(w.ready()) << w.error();
  w.tool({"xdotool", "mousemove", "0", "0"});  // off the window: nothing hovered
  const xtest::Screen before = w.wait_for(xtest::start_page);
  ASSERT_TRUE(before) << before.problem << w.error();
  w.focus();
  w.key("F11");
  // Full screen: the bars go, the start page fills the window.
  ASSERT_TRUE(w.wait_for([](const RgbaPixels& shot) {
    return near(pixel_at(shot, 5, 11), 217, 221, 226, 3) ? "" : std::string("the menu bar is still drawn");
  })) << w.error();
  w.key("F11");
  const xtest::Screen after = w.wait_for([&](const RgbaPixels& shot) {
    return shot.rgba == before.shot->rgba ? "" : std::string("not the window as it was");
  });
  EXPECT_TRUE(after) << after.problem << w.error();

  // A new size: the bars along the window's new edges.
  w.tool({"xdotool", "windowsize", w.window(), "1000", "640"});
  const xtest::Screen resized = w.wait_for([](const RgbaPixels& shot) {
    if (shot.width != 1000 || shot.height != 640) return std::string("a window of another size");
    // The menu bar's fill at the top, the status bar's at the bottom.
    if (!near(pixel_at(shot, 600, 2), 244, 246, 248, 2)) return std::string("no menu bar at the top edge");
    if (!near(pixel_at(shot, 600, shot.height - 4), 244, 246, 248, 2))
      return std::string("no status bar at the bottom edge");
    return xtest::start_page(shot);
  });
  EXPECT_TRUE(resized) << resized.problem << w.error();
}
