// The page tools in the program's own window on a private Xvfb: a line
// selected by dragging and copied with Ctrl+C, a page area copied as an
// image, a word highlighted from the context menu and saved into the file
// (also on a page that shows only its crop box), and a note added, changed and drawn again after a restart. The clipboard
// is read back with xclip, the saved file with mutool. The page is looked
// for inside the document view, between the bars above and below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_state.h"
#include "platform/fonts.h"
#include "support/harness.h"
#include "ui/icons.h"
#include "ui/note_editor.h"
#include "ui/theme.h"
#include "support/pdf_writer.h"
#include "headless_layout.h"
#include "program_window.h"
#include "screen_pixels.h"
#include "x_session.h"

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

constexpr int kBackground[3] = {217, 221, 226};  // the central panel's fill
constexpr const char* kLine = "Quillora selects this line";

// One letter page: a black bar near the top (it tells where the page is and
// its scale on the screen) and a line of text under it; the page shows all
// of it, or only its crop box.
constexpr float kBarLeft = 72, kBarBottom = 740, kBarWidth = 468, kBarHeight = 20;
using Crop = std::optional<std::array<float, 4>>;
testpdf::Document fixture(const Crop& crop) {
  testpdf::Document document;
  testpdf::Page page;
  page.content = testpdf::black_rect(kBarLeft, kBarBottom, kBarWidth, kBarHeight) +
                 testpdf::text_at(72, 700, 24, kLine);
  page.crop_box = crop;
  document.pages.push_back(page);
  return document;
}

using xtest::near;

// Where the page lies on the screen, from its black bar. Points are the
// displayed page's, whose height is `height`.
struct Placement {
  double left = 0, top = 0, scale = 0;  // pixels per PDF point
  double height = 792;
  double x(float pdf_x) const { return left + pdf_x * scale; }
  double y(float pdf_y) const { return top + (height - pdf_y) * scale; }
};

bool is_background(const std::uint8_t* p) { return near(p, kBackground[0], kBackground[1], kBackground[2], 2); }

// The first row of the document view in a column, below the bars above it.
int view_top(const RgbaPixels& shot, int column) {
  int top = 0;
  while (top < shot.height && !is_background(&shot.rgba[(static_cast<std::size_t>(top) * shot.width + column) * 4]))
    ++top;
  return top;
}

// The row below the document view's last one, above the bars below it.
int view_bottom(const RgbaPixels& shot) {
  int bottom = shot.height;
  while (bottom > 0 && !is_background(&shot.rgba[(static_cast<std::size_t>(bottom - 1) * shot.width + 5) * 4]))
    --bottom;
  return bottom;
}

// The page's bar: the first row of the view with an unbroken black run as
// wide as a bar, so no text of the bars around the view is taken for it.
std::optional<Placement> find_page(const RgbaPixels& shot, const Crop& crop) {
  const std::array<float, 4> box = crop.value_or(std::array<float, 4>{0, 0, 612, 792});
  const int bottom = view_bottom(shot);
  for (int y = view_top(shot, 5); y < bottom; ++y) {
    const std::uint8_t* row = &shot.rgba[static_cast<std::size_t>(y) * shot.width * 4];
    int first = -1, last = -1;
    for (int x = 0; x < shot.width && last < 0; ++x) {
      const bool black = row[x * 4] < 40 && row[x * 4 + 1] < 40 && row[x * 4 + 2] < 40;
      if (black && first < 0) first = x;
      if (!black && first >= 0) {
        if (x - first >= 200) last = x - 1;
        else first = -1;
      }
    }
    if (last < 0) continue;
    Placement p;
    p.scale = (last + 1 - first) / static_cast<double>(kBarWidth);
    p.height = box[3] - box[1];
    p.left = first - (kBarLeft - box[0]) * p.scale;
    p.top = y - (box[3] - kBarBottom - kBarHeight) * p.scale;
    return p;
  }
  return std::nullopt;
}

// The selection's tint over white paper.
std::size_t tinted(const RgbaPixels& shot, int x0, int y0, int x1, int y1) {
  std::size_t count = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, shot.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, shot.width); ++x)
      count += near(&shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4], 180, 207, 236, 6);
  return count;
}

class ToolsWindow : public xtest::ProgramWindow {
 public:
  explicit ToolsWindow(Crop crop = std::nullopt)
      : crop_(crop), pdf_(testpdf::write(dir().file("tools.pdf"), fixture(crop))) {
    testing_support::Worker worker;
    worker.open(1, pdf_);
    worker.send(cmd::PageChars{0, 1});
    chars_ = worker.expect<reply::PageChars>().chars;
    restart();
  }

  // Ends the program (when it runs) and starts it on the file: ready once
  // the page shows alone, without the side panel beside it.
  void restart() {
    if (!start({pdf_}, {{"USERNAME", "Tester"}})) return;
    auto locate = [this](const RgbaPixels& shot) { return find_page(shot, crop_); };
    if (auto found = settle_without_side_panel<Placement>(locate)) page_ = *found;
  }
  const std::string& pdf() const { return pdf_; }
  const Placement& page() const { return page_; }
  const std::vector<PageChar>& chars() const { return chars_; }

  // The screen point of a PDF point.
  std::pair<double, double> at(float x, float y) const { return {page_.x(x), page_.y(y)}; }
  // A point inside character i, `across` of its width from its left.
  std::pair<double, double> in_char(std::size_t i, float across) const {
    const Rect& b = *chars_[i].box;
    return at(b.left + (b.right - b.left) * across, (b.bottom + b.top) / 2);
  }

  // Presses the tool's key once and waits until the toolbar shows its
  // button chosen: a click in the same batch as the key would still meet
  // the tool before it.
  bool choose_tool(const std::string& key_name, IconId icon) {
    const std::optional<ImVec2> button =
        headless_item_centre({}, "##toolbar/icon" + std::to_string(static_cast<int>(icon)), 1);
    if (!button) return false;
    key(key_name);
    const int bx = static_cast<int>(std::lround(button->x)), by = static_cast<int>(std::lround(button->y));
    return static_cast<bool>(wait_for([&](const RgbaPixels& shot) {
      std::size_t chosen = 0;  // the chosen button's fill around its picture
      for (int y = std::max(by - 12, 0); y <= std::min(by + 12, shot.height - 1); ++y)
        for (int x = std::max(bx - 12, 0); x <= std::min(bx + 12, shot.width - 1); ++x)
          chosen += near(&shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4], 228, 239, 250, 2);
      return chosen >= 40 ? "" : std::string("the tool's button is not shown chosen");
    }));
  }

  // Presses at `from`, moves towards `to` in steps, each its own event, and
  // waits until the screen shows what `done` waits for; then releases.
  bool drag(std::pair<double, double> from, std::pair<double, double> to, const xtest::ScreenCheck& done) {
    move_to(from.first, from.second);
    tool({"xdotool", "mousedown", "1"});
    // First a pixel or two, below the drag threshold: should the press and
    // these reach one frame together, the press still lands where it was.
    move_to(from.first + 1, from.second);
    move_to(from.first + 2, from.second);
    for (int step = 1; step <= 6; ++step)
      move_to(from.first + (to.first - from.first) * step / 6, from.second + (to.second - from.second) * step / 6);
    const bool shown = static_cast<bool>(wait_for(done));
    tool({"xdotool", "mouseup", "1"});
    return shown;
  }

  // Moves the pointer over a note and waits for its tooltip, which shows
  // that the page's marks are there for a click to find.
  bool hover_note(std::pair<double, double> at) {
    const std::optional<RgbaPixels> before = screenshot();
    move_to(at.first, at.second);
    const int px = static_cast<int>(std::lround(at.first)), py = static_cast<int>(std::lround(at.second));
    return before && static_cast<bool>(wait_for([&](const RgbaPixels& shot) {
             // The tooltip lies below and right of the pointer.
             std::size_t changed = 0;
             for (int y = py + 8; y < std::min(py + 60, shot.height); ++y)
               for (int x = px + 8; x < std::min(px + 120, shot.width); ++x) {
                 const std::size_t i = (static_cast<std::size_t>(y) * shot.width + x) * 4;
                 changed += shot.rgba[i] != before->rgba[i] || shot.rgba[i + 1] != before->rgba[i + 1];
               }
             return changed > 100 ? "" : std::string("no tooltip over the note");
           }));
  }

  // Moves the pointer onto a button and waits for the screen to show it
  // hovered, which only an enabled button does.
  bool wait_for_hovered_button(std::pair<double, double> button) {
    move_to(button.first, button.second);
    const int bx = static_cast<int>(std::lround(button.first)), by = static_cast<int>(std::lround(button.second));
    return static_cast<bool>(wait_for([&](const RgbaPixels& shot) {
      std::size_t hovered = 0;
      for (int y = std::max(by - 2, 0); y <= std::min(by + 2, shot.height - 1); ++y)
        for (int x = std::max(bx - 2, 0); x <= std::min(bx + 2, shot.width - 1); ++x)
          hovered += near(&shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4], 228, 239, 250, 3);
      return hovered >= 10 ? "" : std::string("the button is not shown hovered");
    }));
  }

  // The clipboard's text once it is the expected one; the last text seen.
  std::string wait_for_clipboard(const std::string& expected) {
    std::string seen;
    xtest::poll_until([&] {
      seen = tool({"xclip", "-selection", "clipboard", "-o"}).out;
      return seen == expected;
    });
    return seen;
  }

 private:
  Crop crop_;
  std::string pdf_;
  std::vector<PageChar> chars_;
  Placement page_;
};

// The box of the line's characters on the screen.
struct ScreenBox {
  int x0, y0, x1, y1;
};
ScreenBox line_box(const ToolsWindow& w, std::size_t first, std::size_t last) {
  const Rect& a = *w.chars()[first].box;
  const Rect& b = *w.chars()[last].box;
  return {static_cast<int>(w.page().x(a.left)), static_cast<int>(w.page().y(std::max(a.top, b.top))),
          static_cast<int>(w.page().x(b.right)), static_cast<int>(w.page().y(std::min(a.bottom, b.bottom)))};
}

std::size_t last_with_box(const std::vector<PageChar>& chars) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (chars[i].box) last = i;
  return last;
}

// Where the note editor's items lie in the program's 1180 x 760 window: the
// same window drawn headless with the program's theme and fonts, its items
// found by moving a pointer over them (the title bar's close button, the
// text field, then the buttons from left to right).
std::vector<std::pair<double, double>> note_editor_items(NoteEditor::Target target) {
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().DisplaySize = ImVec2(1180, 760);
  apply_light_theme(ImGui::GetStyle());
  build_fonts(1.0f);
  auto link = make_engine_link([] {});
  auto [ms, mr] = make_channel<UpdateMessage>();
  auto [rs, rr] = make_channel<UpdateCheckRequest>();
  AppState app(std::move(link.first), std::move(mr), std::move(rs));
  auto frame = [&] {
    app.note_editor.target = target;
    app.note_editor.text = "text";
    ImGui::NewFrame();
    show_note_editor_window(app);
    ImGui::Render();
  };
  frame();
  frame();
  ImGuiWindow* window = ImGui::FindWindowByName("###note_editor");
  std::vector<std::pair<double, double>> items;
  std::vector<ImGuiID> seen;
  for (float y = window->Pos.y + 1; y < window->Pos.y + window->Size.y; y += 3) {
    for (float x = window->Pos.x + 1; x < window->Pos.x + window->Size.x; x += 5) {
      ImGui::GetIO().MousePos = ImVec2(x, y);
      frame();
      const ImGuiID id = ImGui::GetCurrentContext()->HoveredId;
      if (id != 0 && std::find(seen.begin(), seen.end(), id) == seen.end()) {
        seen.push_back(id);
        items.emplace_back(x + 3, y + 3);
      }
    }
  }
  ImGui::DestroyContext();
  items.resize(std::max<std::size_t>(items.size(), 3));
  return items;
}

// The annotations of the file's page as mutool shows them, "" when none.
std::string annotation_in_file(ToolsWindow& w, const std::string& wanted) {
  std::string text;
  xtest::poll_until([&] {
    text = w.tool({"mutool", "show", w.pdf(), "trailer/Root/Pages/Kids/1/Annots/1"}).out;
    return text.find(wanted) != std::string::npos;
  });
  return text;
}

// The middle of the context menu's yellow swatch, a 20 x 16 button filled
// with the highlight's colour, when one is drawn.
std::optional<std::pair<double, double>> yellow_swatch(const RgbaPixels& shot) {
  int x0 = shot.width, y0 = shot.height, x1 = -1, y1 = -1;
  std::size_t count = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (near(&shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4], 255, 235, 59, 8)) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        ++count;
      }
  const int width = x1 + 1 - x0, height = y1 + 1 - y0;
  if (count < 200 || width < 16 || width > 24 || height < 12 || height > 20) return std::nullopt;
  return std::pair<double, double>{(x0 + x1) / 2.0, (y0 + y1) / 2.0};
}

// Dark pixels of the note's icon in its box (left, top in PDF points).
std::string shows_note(const RgbaPixels& shot, const Placement& page, float left, float top) {
  std::size_t dark = 0;
  for (int y = static_cast<int>(page.y(top)); y < static_cast<int>(page.y(top - 20)); ++y)
    for (int x = static_cast<int>(page.x(left)); x < static_cast<int>(page.x(left + 20)); ++x)
      dark += shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4] < 200;
  return dark > 10 ? "" : "no note icon yet";
}

}  // namespace

TEST(PageToolsWindow, ANoteIsAddedEditedAndSeenAfterReopening) {
  const auto save_new = note_editor_items(NoteEditor::Target::New)[2];
  const auto existing = note_editor_items(NoteEditor::Target::Existing);
  const auto field_existing = existing[1], save_existing = existing[2];
  ASSERT_GT(save_new.first, 0);
  ASSERT_GT(field_existing.first, 0);
  ToolsWindow w;
  ASSERT_TRUE(w.ready()) << w.error();
  ASSERT_TRUE(w.choose_tool("n", IconId::AddNote)) << w.error();
  const auto spot = w.at(100, 600);
  // The editor's window, once open, covers the middle of the screen.
  const auto editor_open = [&](const RgbaPixels& shot) {
    const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(std::lround(save_new.second)) * shot.width +
                                        std::lround(save_new.first)) * 4];
    return near(p, 255, 255, 255, 3) || near(p, 0, 0, 0, 40) ? std::string("no editor yet") : std::string();
  };
  w.click_at(spot.first, spot.second);
  ASSERT_TRUE(w.wait_for(editor_open)) << w.error();
  w.tool({"xdotool", "type", "--delay", "30", "Remember this"});
  // Saved once Save shows it is enabled under the pointer: the field then
  // has every key typed before the pointer moved.
  ASSERT_TRUE(w.wait_for_hovered_button(save_new)) << w.error();
  w.tool({"xdotool", "click", "1"});
  ASSERT_TRUE(w.wait_for([&](const RgbaPixels& shot) { return shows_note(shot, w.page(), 100, 600); })) << w.error();
  w.key("ctrl+s");
  std::string shown = annotation_in_file(w, "(Remember this)");
  EXPECT_NE(shown.find("/Subtype /Text"), std::string::npos) << shown;
  EXPECT_NE(shown.find("/Contents (Remember this)"), std::string::npos) << shown;

  // A click on the note opens it; text added at its end is saved.
  const auto note = w.at(110, 590);
  ASSERT_TRUE(w.hover_note(note)) << w.error();
  w.tool({"xdotool", "click", "1"});
  ASSERT_TRUE(w.wait_for(editor_open)) << w.error();
  // Into the text field, which then shows it is active; then to its end.
  const std::optional<RgbaPixels> before_field = w.screenshot();
  ASSERT_TRUE(before_field);
  w.click_at(field_existing.first, field_existing.second);
  ASSERT_TRUE(w.wait_for([&](const RgbaPixels& shot) {
    return shot.rgba != before_field->rgba ? "" : std::string("field not active");
  })) << w.error();
  w.key("ctrl+End");
  w.tool({"xdotool", "type", "--delay", "30", "qux"});  // letters that are no shortcuts
  ASSERT_TRUE(w.wait_for_hovered_button(save_existing)) << w.error();
  w.tool({"xdotool", "click", "1"});
  // The changed note is in the document once its tab shows unsaved changes.
  EXPECT_EQ(xtest::wait_for_title(w.display(), w.window(), "• tools.pdf — Quillora"), "• tools.pdf — Quillora");
  w.key("ctrl+s");
  EXPECT_NE(annotation_in_file(w, "qux)").find("(Remember thisqux)"), std::string::npos) << w.error();

  // Opened again, the page shows the note.
  w.restart();
  ASSERT_TRUE(w.ready()) << w.error();
  EXPECT_TRUE(w.wait_for([&](const RgbaPixels& shot) { return shows_note(shot, w.page(), 100, 600); }));
}

TEST(PageToolsWindow, ADraggedLineIsCopiedWithCtrlC) {
  ToolsWindow w;
  ASSERT_TRUE(w.ready()) << w.error();
  ASSERT_TRUE(w.choose_tool("v", IconId::SelectText)) << w.error();
  const std::size_t last = last_with_box(w.chars());
  const ScreenBox box = line_box(w, 0, last);
  const int end_x = box.x1 - 4;
  ASSERT_TRUE(w.drag(w.in_char(0, 0.2f), w.in_char(last, 0.8f), [&](const RgbaPixels& shot) {
    // The tint covers the line from its first to its last character.
    return tinted(shot, box.x0, box.y0, box.x0 + 6, box.y1) > 10 && tinted(shot, end_x - 6, box.y0, end_x, box.y1) > 10
               ? ""
               : std::string("selection not from end to end yet");
  })) << w.error();
  w.key("ctrl+c");
  EXPECT_EQ(w.wait_for_clipboard(kLine), kLine);
}

TEST(PageToolsWindow, ASnapshotAreaIsCopiedAsThePagesPixels) {
  ToolsWindow w;
  ASSERT_TRUE(w.ready()) << w.error();
  ASSERT_TRUE(w.choose_tool("g", IconId::Snapshot)) << w.error();
  // Over the bar's left end and the first words.
  const auto from = w.at(60, 770), to = w.at(250, 690);
  ASSERT_TRUE(w.drag(from, to, [&](const RgbaPixels& shot) {
    // The area's outline reaches the far corner.
    const int x = static_cast<int>(std::lround(to.first)), y = static_cast<int>(std::lround(to.second));
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        if (x + dx >= 0 && y + dy >= 0 && x + dx < shot.width && y + dy < shot.height &&
            near(&shot.rgba[(static_cast<std::size_t>(y + dy) * shot.width + x + dx) * 4], 27, 110, 194, 30))
          return std::string();
    return std::string("area not drawn to the corner yet");
  })) << w.error();
  w.key("ctrl+c");
  std::optional<RgbaPixels> image;
  xtest::poll_until([&] {
    xtest::Output png = w.tool({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"});
    if (png.code != 0 || png.out.empty()) return false;
    image = decode_png(reinterpret_cast<const unsigned char*>(png.out.data()), png.out.size());
    return image.has_value();
  });
  ASSERT_TRUE(image) << w.error();

  // PDFium's own 200-dpi image of the whole page; the copy is a piece of it.
  testing_support::Worker worker;
  worker.open(1, w.pdf());
  worker.send(cmd::Snapshot{0, 0, 1, {0, 0, 1, 1}});
  reply::Snapshot whole = worker.expect<reply::Snapshot>();
  ASSERT_TRUE(whole.result);
  const RgbaImage& page = *whole.result;
  const double dpi_scale = 200.0 / 72;
  EXPECT_NEAR(image->width, (250 - 60) * dpi_scale, 8);
  EXPECT_NEAR(image->height, (770 - 690) * dpi_scale, 8);
  // The best match near where the area lies must agree almost everywhere.
  const int ox = static_cast<int>(60 * dpi_scale), oy = static_cast<int>((792 - 770) * dpi_scale);
  double best = 0;
  for (int dy = -8; dy <= 8; ++dy) {
    for (int dx = -8; dx <= 8; ++dx) {
      std::size_t same = 0, total = 0;
      for (int y = 0; y < image->height; y += 2) {
        for (int x = 0; x < image->width; x += 2) {
          const int px = ox + dx + x, py = oy + dy + y;
          if (px < 0 || py < 0 || px >= static_cast<int>(page.width) || py >= static_cast<int>(page.height)) continue;
          const std::uint8_t* a = &image->rgba[(static_cast<std::size_t>(y) * image->width + x) * 4];
          const std::uint8_t* b = &page.bytes[(static_cast<std::size_t>(py) * page.width + px) * 4];
          same += near(a, b[0], b[1], b[2], 8);
          ++total;
        }
      }
      if (total > 0) best = std::max(best, static_cast<double>(same) / total);
    }
  }
  EXPECT_GT(best, 0.99);
}

namespace {

// Double-clicks "selects", highlights it from the context menu and saves;
// the file's quad must start at the word's top-left corner, which lies
// `offset` from the displayed page's origin in the page's own space.
void highlight_word_and_save(ToolsWindow& w, std::pair<float, float> offset) {
  ASSERT_TRUE(w.ready()) << w.error();
  ASSERT_TRUE(w.choose_tool("v", IconId::SelectText)) << w.error();
  // "selects": characters 9 … 15 of the line.
  const std::size_t first = 9, last = 15;
  const ScreenBox box = line_box(w, first, last);
  const auto middle = w.in_char(12, 0.5f);
  w.move_to(middle.first, middle.second);
  w.tool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
  ASSERT_TRUE(w.wait_for([&](const RgbaPixels& shot) {
    const bool word = tinted(shot, box.x0, box.y0, box.x1, box.y1) > 20;
    return word && tinted(shot, box.x1 + 20, box.y0, box.x1 + 60, box.y1) == 0 ? "" : std::string("word not selected");
  })) << w.error();
  // The menu opens at the pointer; its colour row's first swatch (yellow) is
  // found on the drawn menu and clicked in its middle.
  std::optional<std::pair<double, double>> swatch;
  w.tool({"xdotool", "click", "3"});
  ASSERT_TRUE(w.wait_for([&](const RgbaPixels& shot) {
    swatch = yellow_swatch(shot);
    return swatch ? "" : std::string("no menu with the yellow swatch");
  })) << w.error();
  w.move_to(swatch->first, swatch->second);
  w.tool({"xdotool", "click", "1"});
  // The page is drawn again with the yellow highlight over the word.
  ASSERT_TRUE(w.wait_for([&](const RgbaPixels& shot) {
    std::size_t yellow = 0;
    for (int y = box.y0; y < box.y1; ++y)
      for (int x = box.x0; x < box.x1; ++x)
        yellow += near(&shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4], 255, 235, 59, 30);
    return yellow > 20 ? "" : std::string("no highlight yet");
  })) << w.error();
  w.key("ctrl+s");
  // The file on disk, once the save has replaced it (mutool counts from 1).
  xtest::Output shown;
  xtest::poll_until([&] {
    shown = w.tool({"mutool", "show", w.pdf(), "trailer/Root/Pages/Kids/1/Annots/1"});
    return shown.code == 0 && shown.out.find("/Highlight") != std::string::npos;
  });
  ASSERT_NE(shown.out.find("/Highlight"), std::string::npos) << shown.out << w.error();
  EXPECT_NE(shown.out.find("/C [ 1 .92156866 .23137255 ]"), std::string::npos) << shown.out;  // yellow
  EXPECT_NE(shown.out.find("/T (Tester)"), std::string::npos) << shown.out;
  const std::size_t quads = shown.out.find("/QuadPoints");
  ASSERT_NE(quads, std::string::npos) << shown.out;
  // The first quad point is the word's top-left corner.
  std::istringstream numbers(shown.out.substr(shown.out.find('[', quads) + 1));
  double qx = 0, qy = 0;
  numbers >> qx >> qy;
  EXPECT_NEAR(qx, w.chars()[first].box->left + offset.first, 1.0) << shown.out;
  EXPECT_NEAR(qy, w.chars()[first].box->top + offset.second, 3.0) << shown.out;
  // In the page's own space the line starts at 72 and its baseline is at
  // 700: "Quillora " is 89 points of Helvetica at 24, whose loose boxes
  // reach 22.7 points above the baseline.
  EXPECT_NEAR(qx, 161, 4) << shown.out;
  EXPECT_NEAR(qy, 722.7, 3) << shown.out;
}

}  // namespace

TEST(PageToolsWindow, AWordHighlightedFromTheMenuIsSavedWhereTheWordIs) {
  ToolsWindow w;
  highlight_word_and_save(w, {0, 0});
}

TEST(PageToolsWindow, OnACroppedPageTheHighlightIsSavedWhereTheWordIs) {
  ToolsWindow w(std::array<float, 4>{30, 40, 582, 772});
  highlight_word_and_save(w, {30, 40});
}
