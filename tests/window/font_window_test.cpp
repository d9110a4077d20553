// A recent file named in Japanese on the start page of the real window, with
// each back end: the link shows the name's own glyphs once the atlas has been
// rebuilt and uploaded again, and what was there before is drawn as it was.
// Bookmark titles, drawn smaller than the font's size, in the side panel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_shell.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "screen_pixels.h"
#include "x_session.h"

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// A box of the screenshot, and its pixels.
struct Band {
  int top = 0, bottom = 0;  // rows, inclusive
  int left = 0, right = 0;  // columns, inclusive
  int width() const { return right - left + 1; }
};

bool is_link_ink(const std::uint8_t* p) { return p[2] > 120 && p[2] - p[0] > 60; }  // rgb(27,110,194) over grey
bool is_title_ink(const std::uint8_t* p) { return p[0] < 90 && p[1] < 90 && p[2] < 90; }  // rgb(31,35,40)

// Runs of rows of the start page holding ink of the kind, top to bottom,
// with their left and right ends. The page lies between the bars above
// (menu bar, toolbar, tab bar) and the status bar below.
template <class Ink>
std::vector<Band> bands(const RgbaPixels& image, Ink ink) {
  std::vector<Band> found;
  bool open = false;
  for (int y = 100; y < image.height - 60; ++y) {
    int left = image.width, right = -1;
    for (int x = 0; x < image.width; ++x) {
      if (ink(&image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4])) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    if (right < 0) {
      open = false;
      continue;
    }
    if (!open) found.push_back({y, y, left, right});
    Band& band = found.back();
    band.bottom = y;
    band.left = std::min(band.left, left);
    band.right = std::max(band.right, right);
    open = true;
  }
  return found;
}

std::vector<std::uint8_t> crop(const RgbaPixels& image, const Band& band) {
  std::vector<std::uint8_t> out;
  for (int y = band.top; y <= band.bottom; ++y) {
    const std::uint8_t* row = &image.rgba[(static_cast<std::size_t>(y) * image.width + band.left) * 4];
    out.insert(out.end(), row, row + static_cast<std::size_t>(band.width()) * 4);
  }
  return out;
}

// What one run of the start page showed, once `settled` held for a screenshot.
struct StartPage {
  RgbaPixels shot;
  std::vector<Band> links;  // the heading, then one band per recent file
  Band title;
};

template <class Settled>
std::optional<StartPage> start_page_with(const char* renderer, const std::vector<std::string>& recent,
                                         Settled settled) {
  xtest::XServer x;
  TempDir dir;
  mkdir(dir.file("settings").c_str(), 0755);
  mkdir((dir.file("settings") + "/Quillora").c_str(), 0755);
  std::string list = "[";
  for (const std::string& path : recent) list += (list.size() > 1 ? ",\"" : "\"") + path + "\"";
  write_file(dir.file("settings") + "/Quillora/terakhir.json", list + "]");
  const xtest::ProgramEnv env = xtest::program_env(dir, x.display(), renderer);
  xtest::Child quillora({QUILLORA_EXECUTABLE}, env, dir.file("out"), dir.file("err"));
  const std::string window = xtest::wait_for_window(x.display());
  if (window.empty()) {
    ADD_FAILURE() << "no window: " << read_file(dir.file("err"));
    return std::nullopt;
  }
  // The pointer starts at the screen's centre, inside the window: away from the links.
  xtest::run_tool({"xdotool", "mousemove", "0", "0"}, x.display());
  // Screenshots until the frame the test waits for has been drawn.
  const auto end = std::chrono::steady_clock::now() + xtest::kPatience;
  while (std::chrono::steady_clock::now() < end) {
    std::optional<RgbaPixels> shot = xtest::screenshot(x.display(), window);
    if (!shot) continue;
    std::vector<Band> links = bands(*shot, is_link_ink);
    std::vector<Band> titles = bands(*shot, is_title_ink);
    if (links.size() != recent.size() + 1 || titles.empty() || titles.front().bottom >= links.front().top) continue;
    StartPage page{std::move(*shot), std::move(links), titles.front()};
    if (settled(page)) return page;
  }
  ADD_FAILURE() << "the start page never showed what was expected";
  return std::nullopt;
}

}  // namespace

class FontWindow : public ::testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(Window, FontWindow, ::testing::Values("opengl", "vulkan"));

TEST_P(FontWindow, ARecentFileNamedInJapaneseShowsItsOwnGlyphs) {
  // Six characters each: drawn without their glyphs, the Japanese name is
  // the fallback '?' six times, the very pixels of the second name.
  const std::string japanese = "/nowhere/日本語の資料.pdf";
  const std::string marks = "/nowhere/??????.pdf";
  // The fixed glyphs alone: no rebuild in this run.
  std::vector<std::uint8_t> previous;
  std::optional<StartPage> plain = start_page_with(GetParam(), {marks}, [&](const StartPage& p) {
    const bool same = p.shot.rgba == previous;  // two screenshots alike: the frames have settled
    previous = p.shot.rgba;
    return same;
  });
  ASSERT_TRUE(plain);
  std::optional<StartPage> page = start_page_with(GetParam(), {japanese, marks}, [](const StartPage& p) {
    return p.links[1].width() > p.links[2].width() + 20;  // full-width glyphs, not six '?'
  });
  ASSERT_TRUE(page);
  // After the rebuild the atlas is a new texture: what the fixed glyphs drew
  // before (the title and the name of question marks) is drawn pixel for pixel
  // the same, so the back end uploaded the new atlas.
  EXPECT_EQ(page->title.width(), plain->title.width());
  EXPECT_EQ(crop(page->shot, page->title), crop(plain->shot, plain->title));
  EXPECT_EQ(page->links[2].width(), plain->links[1].width());
  EXPECT_EQ(crop(page->shot, page->links[2]), crop(plain->shot, plain->links[1]));
}

namespace {

// Ink of the side panel's bookmark rows, top to bottom: each band of rows
// with text below the panel's separator, and how much darker than the
// white panel its pixels are.
struct Row {
  Band band;
  long ink = 0;
};
std::vector<Row> bookmark_rows(const RgbaPixels& shot) {
  constexpr int kLeft = 4, kRight = 160;
  int separator = -1;
  for (int y = 80; y < shot.height / 2 && separator < 0; ++y) {
    int grey = 0;
    for (int x = kLeft; x < kRight; ++x) grey += xtest::near(xtest::pixel_at(shot, x, y), 208, 215, 222, 6);
    if (grey > 100) separator = y;
  }
  std::vector<Row> rows;
  if (separator < 0) return rows;
  bool open = false;
  for (int y = separator + 2; y < shot.height - 60; ++y) {
    long ink = 0;
    for (int x = kLeft; x < kRight; ++x) {
      const std::uint8_t* p = xtest::pixel_at(shot, x, y);
      ink += 255 - std::min({p[0], p[1], p[2]});
    }
    if (ink < 40) {
      open = false;
      continue;
    }
    if (!open) rows.push_back({{y, y, kLeft, kRight}, 0});
    rows.back().band.bottom = y;
    rows.back().ink += ink;
    open = true;
  }
  return rows;
}

}  // namespace

// Bookmark titles are drawn at 12.5 points, smaller than the font's own
// size: their hyphens show (a title with them has more ink than the same
// title with spaces), and invisible format characters draw nothing (a title
// holding them looks exactly like the title without).
TEST(FontWindow, BookmarkTitlesShowHyphensAndNoFormatCharacters) {
  TempDir dir;
  testpdf::Document document = testpdf::numbered_pages(1);
  const auto utf16 = [](const std::u16string& text) {
    std::string bytes = "\xFE\xFF";
    for (char16_t c : text) bytes += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    return bytes;
  };
  document.outline = {{"UTF-8 -> x-y", 0, {}},
                      {"UTF 8  > x y", 0, {}},
                      {utf16(u"\u200Eplain\u202B text\u202C\u2066 here\u2069\u200F"), 0, {}},
                      {"plain text here", 0, {}}};
  const std::string pdf = testpdf::write(dir.file("marks.pdf"), document);
  xtest::XServer x;
  const xtest::ProgramEnv env = xtest::program_env(dir, x.display());
  xtest::Child quillora({QUILLORA_EXECUTABLE, pdf}, env, dir.file("out"), dir.file("err"));
  const std::string window = xtest::wait_for_window(x.display());
  ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
  // The side panel opens on its page list: its selected tab's fill at the
  // top left, and the Bookmarks tab right of it.
  const auto pages_tab = [](const RgbaPixels& shot) -> std::optional<Band> {
    std::optional<Band> tab;
    for (int y = 78; y < 130; ++y)
      for (int x = 0; x < 170; ++x) {
        if (!xtest::near(xtest::pixel_at(shot, x, y), 228, 239, 250, 0)) continue;
        if (!tab) tab = Band{y, y, x, x};
        tab->top = std::min(tab->top, y), tab->bottom = std::max(tab->bottom, y);
        tab->left = std::min(tab->left, x), tab->right = std::max(tab->right, x);
      }
    return tab && tab->width() > 20 && tab->bottom - tab->top > 10 ? tab : std::nullopt;
  };
  const xtest::Screen panel = xtest::wait_for_screen(x.display(), window, [&](const RgbaPixels& shot) {
    return pages_tab(shot) ? std::string() : std::string("no side panel");
  });
  ASSERT_TRUE(panel) << panel.problem << read_file(dir.file("err"));
  const Band tab = *pages_tab(*panel.shot);
  const std::string tab_x = std::to_string(tab.right + 30), tab_y = std::to_string((tab.top + tab.bottom) / 2);
  xtest::run_tool({"xdotool", "mousemove", "--window", window, tab_x, tab_y, "click", "1"}, x.display());
  const xtest::Screen shown = xtest::wait_for_screen(x.display(), window, [](const RgbaPixels& shot) {
    const std::size_t rows = bookmark_rows(shot).size();
    return rows == 4 ? std::string() : std::to_string(rows) + " bookmark rows";
  });
  ASSERT_TRUE(shown) << shown.problem << read_file(dir.file("err"));
  const std::vector<Row> rows = bookmark_rows(*shown.shot);
  // Three hyphens more than the title with spaces in their place (each adds
  // some 300); they lie on one line, so they show or vanish together.
  EXPECT_GT(rows[0].ink, rows[1].ink + 400) << rows[0].ink << " against " << rows[1].ink;
  EXPECT_EQ(rows[2].band.bottom - rows[2].band.top, rows[3].band.bottom - rows[3].band.top);
  const Band same{rows[2].band.top, rows[2].band.bottom, rows[2].band.left, rows[2].band.right};
  const Band plain{rows[3].band.top, rows[3].band.top + (same.bottom - same.top), same.left, same.right};
  EXPECT_TRUE(crop(*shown.shot, same) == crop(*shown.shot, plain)) << "the format characters drew something";
}
