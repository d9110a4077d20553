// The bars in real windows on a private Xvfb: pictures of the icons, the
// toolbar and the status bar against committed references, and the program
// driven through its menus and its find box with the pointer and the keyboard.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/positions.h"
#include "platform/window_shell.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "headless_layout.h"
#include "program_window.h"
#include "x_session.h"

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

std::optional<RgbaPixels> load_png(const std::string& path) {
  const std::string bytes = read_file(path);
  return decode_png(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The largest difference of one colour channel between two pixels.
int pixel_distance(const std::uint8_t* a, const std::uint8_t* b) {
  int worst = 0;
  for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
  return worst;
}

// Pixels of a rectangle that differ clearly between two shots of one size.
std::size_t changed_pixels(const RgbaPixels& a, const RgbaPixels& b, int x0, int y0, int x1, int y1) {
  if (a.width != b.width || a.height != b.height) return 0;
  std::size_t count = 0;
  for (int y = y0; y < std::min(y1, a.height); ++y)
    for (int x = x0; x < std::min(x1, a.width); ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
      count += pixel_distance(&a.rgba[i], &b.rgba[i]) > 40;
    }
  return count;
}

// Runs of white at least 100 pixels long in one row: one per page side by side.
int white_runs(const RgbaPixels& shot, int y) {
  int runs = 0, length = 0;
  for (int x = 0; x < shot.width; ++x) {
    const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
    if (p[0] > 250 && p[1] > 250 && p[2] > 250) {
      if (++length == 100) ++runs;
    } else {
      length = 0;
    }
  }
  return runs;
}

std::size_t pixels_near(const RgbaPixels& shot, std::array<int, 3> colour, int tolerance) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 3 < shot.rgba.size(); i += 4) {
    bool near = true;
    for (int c = 0; c < 3; ++c) near &= std::abs(shot.rgba[i + c] - colour[c]) <= tolerance;
    count += near;
  }
  return count;
}

// "" once the view between the bars shows a drawn page: a white run in a
// row through the pages, and the black of the page's number (a page not yet
// rendered shows a grey placeholder).
std::string page_drawn(const RgbaPixels& shot) {
  if (shot.height <= 400) return "a window " + std::to_string(shot.height) + " px high";
  if (white_runs(shot, 400) < 1) return "no page in row 400";
  std::size_t black = 0;
  for (int y = 100; y < shot.height - 60; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
      black += p[0] < 40 && p[1] < 40 && p[2] < 40;
    }
  return black > 50 ? "" : "no page image yet";
}

// "" once the start page is drawn: the central panel's fill at the left
// edge, between the bars.
std::string start_page_drawn(const RgbaPixels& shot) {
  if (shot.height < 200) return "a window " + std::to_string(shot.height) + " px high";
  const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(shot.height / 2) * shot.width + 5) * 4];
  return p[0] == 217 && p[1] == 221 && p[2] == 226 ? "" : "no panel fill at the left edge";
}

// The program on a document (or none), with private settings, drawn by OpenGL.
class ProgramWindow : public xtest::ProgramWindow {
 public:
  // `prepare` writes into the private folders before the program starts.
  explicit ProgramWindow(const std::vector<std::string>& files,
                         const std::function<void(TempDir&)>& prepare = {}) {
    if (prepare) prepare(dir());
    // Ready once the first frame with the document's page (or the start
    // page) is drawn and settled.
    if (start(files, {{"HOME", dir().file("home")}}))
      settle(files.empty() ? xtest::ScreenCheck(start_page_drawn) : page_drawn);
  }
};

// Where a widget stands in the program's window; the test fails without it.
ImVec2 centre_of(const std::vector<std::string>& clicks, const std::string& name, std::size_t pages = 0) {
  const std::optional<ImVec2> centre = headless_item_centre(clicks, name, pages);
  EXPECT_TRUE(centre) << name << " is not laid out";
  return centre.value_or(ImVec2(0, 0));
}

testpdf::Document fox_document() {
  testpdf::Document document = testpdf::numbered_pages(2);
  document.pages[0].content += testpdf::text_at(72, 560, 36, "the quick fox");
  document.pages[1].content += testpdf::text_at(72, 560, 36, "another fox");
  return document;
}

}  // namespace

TEST(BarPictures, IconsToolbarAndStatusBarLookAsTheReferences) {
  xtest::XServer x;
  TempDir dir;
  for (const char* scene : {"icons", "toolbar", "status"}) {
    for (const char* scale : {"1", "2"}) {
      const std::string name = fmt::format("{}@{}x.png", scene, scale);
      const std::string out = dir.file(name);
      xtest::Child probe({BARS_PICTURE_PROBE, scene, scale, out},
                         {{"DISPLAY", x.display()}, {"WAYLAND_DISPLAY", std::nullopt}}, dir.file("probe.out"),
                         dir.file("probe.err"));
      ASSERT_EQ(probe.wait(xtest::kPatience), 0) << name << ": " << read_file(dir.file("probe.err"));
      std::optional<RgbaPixels> shot = load_png(out);
      std::optional<RgbaPixels> reference = load_png(std::string(BARS_REFERENCE_DIR) + "/" + name);
      ASSERT_TRUE(shot && reference) << name;
      ASSERT_EQ(shot->width, reference->width) << name;
      ASSERT_EQ(shot->height, reference->height) << name;
      double total = 0;
      std::size_t far = 0;
      for (std::size_t i = 0; i < shot->rgba.size(); i += 4) {
        const int distance = pixel_distance(&shot->rgba[i], &reference->rgba[i]);
        total += distance;
        far += distance > 48;
      }
      const double pixels = static_cast<double>(shot->rgba.size() / 4);
      // Small differences of anti-aliasing pass; a changed picture or a lost glyph does not.
      EXPECT_LT(total / pixels, 1.5) << name << " differs; this run drew " << out;
      EXPECT_LT(static_cast<double>(far) / pixels, 0.002) << name << " differs; this run drew " << out;
      if (HasFailure()) {
        std::ofstream(std::string(name) + ".actual.png", std::ios::binary) << read_file(out);
        return;
      }
    }
  }
}

TEST(BarsWindow, ViewFacingFromTheMenuChangesTheLayout) {
  TempDir files;
  const std::string pdf = testpdf::write(files.file("menu.pdf"), testpdf::numbered_pages(4));
  ProgramWindow program({pdf});
  ASSERT_TRUE(program.ready()) << program.error();
  // The thumbnails would count as pages: the side panel is closed first.
  ASSERT_TRUE(xtest::close_side_panel(program.display(), program.window()));
  const std::optional<RgbaPixels> closed = program.screenshot();
  ASSERT_TRUE(closed);
  const RgbaPixels& before = *closed;
  ASSERT_EQ(white_runs(before, 400), 1);
  const ImVec2 view_menu = centre_of({}, "menu/View", 4);
  const ImVec2 facing_item = centre_of({"menu/View"}, "menu/Facing", 4);
  program.click_at(view_menu.x, view_menu.y);
  // The drop-down's texts are drawn over the document where Facing stands.
  xtest::Screen menu = program.wait_for([&](const RgbaPixels& shot) -> std::string {
    const int x = static_cast<int>(facing_item.x), y = static_cast<int>(facing_item.y);
    const std::size_t changed = changed_pixels(before, shot, x - 60, 40, x + 60, y + 10);
    return changed > 1000 ? "" : std::to_string(changed) + " pixels changed where the menu drops down";
  });
  ASSERT_TRUE(menu) << menu.problem;
  program.click_at(facing_item.x, facing_item.y);
  // Two pages side by side.
  xtest::Screen facing = program.wait_for([](const RgbaPixels& shot) -> std::string {
    const int runs = white_runs(shot, 400);
    return runs == 2 ? "" : std::to_string(runs) + " pages side by side";
  });
  ASSERT_TRUE(facing) << facing.problem;
  nlohmann::json position = program.close_and_read_position(pdf);
  EXPECT_EQ(position.value("layout", ""), "facing");
}

TEST(BarsWindow, FileOpenShowsTheFileDialogAndOpensTheChosenFile) {
  TempDir files;
  const std::string pdf = testpdf::write(files.file("chosen.pdf"), testpdf::numbered_pages(2));
  ProgramWindow program({});
  ASSERT_TRUE(program.ready()) << program.error();
  const RgbaPixels& before = program.first();
  const ImVec2 file_menu = centre_of({}, "menu/File");
  const ImVec2 open_item = centre_of({"menu/File"}, "menu/Open…");
  program.click_at(file_menu.x, file_menu.y);
  xtest::Screen menu = program.wait_for([&](const RgbaPixels& shot) -> std::string {
    const std::size_t changed = changed_pixels(before, shot, 0, 25, 240, 220);
    return changed > 1000 ? "" : std::to_string(changed) + " pixels changed where the menu drops down";
  });
  ASSERT_TRUE(menu) << menu.problem;
  program.click_at(open_item.x, open_item.y);

  // The toolkit's file dialog: type the path into its location field.
  std::string dialog;
  xtest::poll_until([&] {
    xtest::Output found = program.tool({"xdotool", "search", "--onlyvisible", "--name", "^Open PDF$"});
    if (found.code == 0 && !found.out.empty()) dialog = found.out.substr(0, found.out.find('\n'));
    return !dialog.empty();
  });
  ASSERT_FALSE(dialog.empty()) << program.error();
  // Mapped is not yet listening: keys sent before the dialog has drawn and
  // settled can be lost.
  xtest::Screen shown = xtest::wait_for_screen(program.display(), dialog, xtest::painted);
  ASSERT_TRUE(shown) << shown.problem << "\n" << program.error();
  // A frame with the document's tab in the tab bar, whose fill only shows
  // with a tab open, and the document's page drawn.
  auto tab_open = [](const RgbaPixels& shot) -> std::string {
    if (pixels_near(shot, {110, 114, 120}, 1) <= 5000) return "no tab in the tab bar";
    return page_drawn(shot);
  };
  // On a busy machine the location field can drop typed keys while its
  // completion runs; while the dialog is still open, the path is typed again
  // over whatever the field holds.
  xtest::Screen opened;
  const auto end = std::chrono::steady_clock::now() + 2 * xtest::kPatience;
  while (std::chrono::steady_clock::now() < end) {
    program.tool({"xdotool", "windowfocus", "--sync", dialog});
    program.tool({"xdotool", "key", "--window", dialog, "ctrl+l"});
    program.tool({"xdotool", "key", "--window", dialog, "ctrl+a"});
    program.tool({"xdotool", "type", "--window", dialog, "--delay", "20", pdf});
    program.tool({"xdotool", "key", "--window", dialog, "Return"});
    opened = xtest::wait_for_screen(program.display(), program.window(), tab_open, std::chrono::seconds(20));
    if (opened) break;
    xtest::Output still = program.tool({"xdotool", "search", "--onlyvisible", "--name", "^Open PDF$"});
    if (still.code != 0 || still.out.empty()) {
      // The dialog closed: the document is on its way; wait for it in full.
      opened = program.wait_for(tab_open);
      break;
    }
  }
  EXPECT_TRUE(opened) << opened.problem << "\n" << program.error();
  EXPECT_EQ(xtest::window_title(program.display(), program.window()), "chosen.pdf — Quillora");
}

TEST(BarsWindow, ASearchFromTheFindBoxDrawsTheHitRectangles) {
  TempDir files;
  const std::string pdf = testpdf::write(files.file("fox.pdf"), fox_document());
  ProgramWindow program({pdf});
  ASSERT_TRUE(program.ready()) << program.error();
  const ImVec2 find_field = centre_of({}, "find", 2);
  program.click_at(find_field.x, find_field.y);
  program.tool({"xdotool", "type", "--delay", "30", "fox"});
  program.tool({"xdotool", "key", "Return"});
  // The current hit: (212, 90, 0) at 144/255 over the white page.
  xtest::Screen hits = program.wait_for([](const RgbaPixels& shot) -> std::string {
    const std::size_t hit = pixels_near(shot, {231, 162, 111}, 6);
    return hit > 200 ? "" : std::to_string(hit) + " pixels of the current hit's colour";
  });
  EXPECT_TRUE(hits) << hits.problem << "\n" << program.error();
}

// Indonesian, with the long note of a restored position in the status bar,
// then narrowed to 820 pixels: the properties button at the toolbar's end
// and the layout buttons with the zoom at the status bar's end are drawn as
// in the wide window, at the new right edge.
TEST(BarsWindow, ANarrowWindowKeepsTheRightHandControlsAtItsEdge) {
  TempDir files;
  const std::string pdf = testpdf::write(files.file("narrow.pdf"), testpdf::numbered_pages(4));
  ProgramWindow program({pdf}, [&](TempDir& dir) {
    const std::string folder = dir.file("settings") + "/Quillora";
    std::filesystem::create_directories(folder);
    testing_support::write_file(folder + "/settings.json", R"({"language": "id"})");
    nlohmann::json positions;
    positions[position_key(pdf)] = {{"page", 1}, {"zoom", 1.0}, {"fit", "zoom"}, {"layout", "continuous"}, {"at", 1}};
    testing_support::write_file(folder + "/posisi.json", positions.dump());
  });
  ASSERT_TRUE(program.ready()) << program.error();
  const RgbaPixels wide = program.first();
  // The ends of the two rows: the properties button, and the status bar's
  // four layout buttons, its separator and "100%".
  struct Strip {
    int width, top, bottom;
  };
  const Strip strips[] = {{32, 25, 52}, {150, wide.height - 28, wide.height - 2}};
  auto ends_as_wide = [&](const RgbaPixels& shot) -> std::string {
    if (shot.width != 820) return "a window " + std::to_string(shot.width) + " px wide";
    for (const Strip& strip : strips) {
      std::size_t far = 0;
      for (int y = strip.top; y < strip.bottom; ++y)
        for (int dx = 1; dx <= strip.width; ++dx) {
          const std::size_t a = (static_cast<std::size_t>(y) * wide.width + (wide.width - dx)) * 4;
          const std::size_t b = (static_cast<std::size_t>(y) * shot.width + (shot.width - dx)) * 4;
          far += pixel_distance(&wide.rgba[a], &shot.rgba[b]) > 40;
        }
      if (far > 10) return std::to_string(far) + " pixels differ in the strip of rows " + std::to_string(strip.top);
    }
    return "";
  };
  program.tool({"xdotool", "windowsize", "--sync", program.window(), "820", std::to_string(wide.height)});
  xtest::Screen narrow = program.wait_for(ends_as_wide);
  EXPECT_TRUE(narrow) << narrow.problem << "\n" << program.error();
}

namespace {

// Page k of six carries a black bar 60·k points long near its top.
testpdf::Document bar_pages() {
  testpdf::Document document;
  for (int k = 1; k <= 6; ++k) {
    testpdf::Page page;
    page.content = testpdf::black_rect(100, 700, 60.0f * k, 40);
    document.pages.push_back(page);
  }
  return document;
}

// The longest run of black in a row of the view between the bars.
int longest_black_run(const RgbaPixels& shot) {
  int longest = 0;
  for (int y = xtest::kBarsAbove; y < shot.height - xtest::kBarsBelow; y += 2) {
    int run = 0;
    for (int x = 0; x < shot.width; ++x) {
      const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
      run = p[0] < 40 && p[1] < 40 && p[2] < 40 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

}  // namespace

// The page field from the keyboard: Ctrl+G selects the field's text, so the
// number typed replaces the page shown; after Enter, and after Tab (which
// drops the typing), End and Home move the view.
TEST(BarsWindow, ThePageFieldFromTheKeyboard) {
  TempDir files;
  const std::string pdf = testpdf::write(files.file("bars.pdf"), bar_pages());
  ProgramWindow program({pdf});
  ASSERT_TRUE(program.ready()) << program.error();
  const int first = longest_black_run(program.first());
  ASSERT_GT(first, 20);
  RgbaPixels shown = program.first();
  auto page_shown = [&](int page) {
    xtest::Screen screen = program.wait_for([&](const RgbaPixels& shot) -> std::string {
      const int run = longest_black_run(shot);
      const int at = static_cast<int>(std::lround(static_cast<double>(run) / first));
      return at == page ? "" : "page " + std::to_string(at) + " shown";
    });
    if (screen) shown = *screen.shot;
    return screen ? "" : screen.problem + " instead of page " + std::to_string(page);
  };
  // Ctrl+G, then typing once the field shows that it has the focus (its
  // text cursor), so that no typed key comes before the focus.
  auto go_to_field = [&] {
    const RgbaPixels before = shown;
    program.tool({"xdotool", "key", "ctrl+g"});
    xtest::Screen focused = program.wait_for([&](const RgbaPixels& shot) -> std::string {
      const std::size_t changed = changed_pixels(before, shot, 0, shot.height - 30, shot.width, shot.height);
      return changed > 5 ? "" : "the status bar unchanged";  // the text cursor at least
    });
    return focused ? "" : focused.problem;
  };
  for (const auto& [typed, page] : std::vector<std::pair<std::string, int>>{{"3", 3}, {"5", 5}}) {
    ASSERT_EQ(go_to_field(), "") << program.error();
    program.tool({"xdotool", "type", typed});
    program.tool({"xdotool", "key", "Return"});
    ASSERT_EQ(page_shown(page), "") << "typed " << typed;
  }
  program.tool({"xdotool", "key", "End"});
  ASSERT_EQ(page_shown(6), "") << "End after Enter";
  program.tool({"xdotool", "key", "Home"});
  ASSERT_EQ(page_shown(1), "") << "Home after Enter";
  ASSERT_EQ(go_to_field(), "") << program.error();
  program.tool({"xdotool", "type", "4"});
  program.tool({"xdotool", "key", "Tab"});
  program.tool({"xdotool", "key", "End"});
  EXPECT_EQ(page_shown(6), "") << "End after Tab";
}
