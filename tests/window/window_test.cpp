#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/window_shell.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "x_session.h"

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// The environment of one run: private folders, no updater, English locale.

using xtest::wait_for_title;
using xtest::wait_for_window;

// Distinct colours in the image, and the share of pure black pixels.
std::pair<std::size_t, double> colour_spread(const RgbaPixels& image) {
  std::set<std::uint32_t> colours;
  std::size_t black = 0;
  const std::size_t pixels = image.rgba.size() / 4;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = &image.rgba[i * 4];
    colours.insert((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
    if (p[0] == 0 && p[1] == 0 && p[2] == 0) ++black;
  }
  return {colours.size(), pixels == 0 ? 1.0 : static_cast<double>(black) / static_cast<double>(pixels)};
}

const std::uint8_t* pixel(const RgbaPixels& image, int x, int y) {
  return &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

int distance(const std::uint8_t* a, const std::uint8_t* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The start page as it settles on the screen.
xtest::Screen wait_for_start_page(const std::string& display, const std::string& window) {
  return xtest::wait_for_screen(display, window, xtest::start_page);
}

}  // namespace

class WindowRenderers : public ::testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(Window, WindowRenderers, ::testing::Values("opengl", "vulkan"));

TEST_P(WindowRenderers, StartPageIsDrawnAndTheProgramEndsWithZero) {
  xtest::XServer x;
  TempDir dir;
  auto env = xtest::program_env(dir, x.display());
  env["QUILLORA_RENDERER"] = GetParam();
  xtest::Child quillora({QUILLORA_EXECUTABLE}, env, dir.file("out"), dir.file("err"));
  const std::string window = wait_for_window(x.display());
  ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
  EXPECT_EQ(wait_for_title(x.display(), window, "Quillora"), "Quillora");
  xtest::Screen screen = wait_for_start_page(x.display(), window);
  ASSERT_TRUE(screen) << screen.problem;
  EXPECT_EQ(screen.shot->width, 1180);
  EXPECT_EQ(screen.shot->height, 760);
  auto [colours, black] = colour_spread(*screen.shot);
  EXPECT_GT(colours, 8u);  // the background and antialiased text, not one flat fill
  EXPECT_LT(black, 0.05);
  // The window manager's close (SIGTERM arrives as a quit request) ends the run normally.
  kill(quillora.pid(), SIGTERM);
  EXPECT_EQ(quillora.wait(xtest::kPatience), 0);
  EXPECT_EQ(read_file(dir.file("err")), "");
}

TEST(Window, ADocumentOnTheCommandLineNamesTheWindow) {
  xtest::XServer x;
  TempDir dir;
  const std::string pdf = testpdf::write(dir.file("Laporan.pdf"), testpdf::numbered_pages(2));
  xtest::Child quillora({QUILLORA_EXECUTABLE, dir.file("missing.pdf"), dir.path(), pdf},
                        xtest::program_env(dir, x.display()), dir.file("out"), dir.file("err"));
  const std::string window = wait_for_window(x.display());
  ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
  EXPECT_EQ(wait_for_title(x.display(), window, "Laporan.pdf — Quillora"), "Laporan.pdf — Quillora");
  // The recent-files list now holds the document alone (read once the program has ended).
  kill(quillora.pid(), SIGTERM);
  EXPECT_EQ(quillora.wait(xtest::kPatience), 0);
  EXPECT_NE(read_file(dir.file("settings") + "/Quillora/terakhir.json").find("Laporan.pdf"), std::string::npos);
}

TEST(Window, LanguageFromSettingsChangesTheStartPage) {
  std::vector<RgbaPixels> shots;
  for (const char* language : {"en", "id"}) {
    xtest::XServer x;
    TempDir dir;
    mkdir(dir.file("settings").c_str(), 0755);
    mkdir((dir.file("settings") + "/Quillora").c_str(), 0755);
    write_file(dir.file("settings") + "/Quillora/settings.json", std::string(R"({"language": ")") + language + "\"}");
    xtest::Child quillora({QUILLORA_EXECUTABLE}, xtest::program_env(dir, x.display()), dir.file("out"), dir.file("err"));
    const std::string window = wait_for_window(x.display());
    ASSERT_FALSE(window.empty()) << language << ": " << read_file(dir.file("err"));
    xtest::Screen screen = wait_for_start_page(x.display(), window);
    ASSERT_TRUE(screen) << language << ": " << screen.problem;
    shots.push_back(std::move(*screen.shot));
  }
  // The widest line of the start page (between the bars) is the hint, and
  // the Indonesian one is longer.
  auto drawn_width = [](const RgbaPixels& image) {
    const std::uint8_t* background = pixel(image, 5, image.height / 2);
    int left = image.width, right = -1;
    for (int y = xtest::kBarsAbove; y < image.height - xtest::kBarsBelow; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (distance(pixel(image, x, y), background) > 60) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    return right - left;
  };
  EXPECT_GT(drawn_width(shots[1]), drawn_width(shots[0]) + 30);
}

TEST(Window, WithoutADisplayEveryRendererFailsAndTheReportIsLogged) {
  TempDir dir;
  auto env = xtest::program_env(dir, std::nullopt);
  env["QUILLORA_RENDERER"] = std::nullopt;  // both renderers
  xtest::Child quillora({QUILLORA_EXECUTABLE}, env, dir.file("out"), dir.file("err"));
  EXPECT_EQ(quillora.wait(xtest::kPatience), 0);
  const std::string log_path = dir.file("local") + "/Quillora/startup-error.log";
  const std::string log = read_file(log_path);
  EXPECT_TRUE(log.starts_with("Quillora cannot open its window.\n\nOpenGL: no display")) << log;
  EXPECT_NE(log.find("\nVulkan: "), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("QUILLORA_RENDERER=vulkan quillora")) << log;
  const std::string err = read_file(dir.file("err"));
  EXPECT_NE(err.find("renderer OpenGL gagal (no display"), std::string::npos) << err;
  EXPECT_NE(err.find(log + "\n\nLogged in:\n" + log_path), std::string::npos) << err;
}

TEST(Window, OffscreenDriverIsNoWindowAndOneRendererWritesNoRetryLine) {
  TempDir dir;
  // A display that does not answer, and SDL's driver that draws nowhere.
  auto env = xtest::program_env(dir, ":999");
  env["SDL_VIDEODRIVER"] = "offscreen";
  xtest::Child quillora({QUILLORA_EXECUTABLE}, env, dir.file("out"), dir.file("err"));
  EXPECT_EQ(quillora.wait(xtest::kPatience), 0);
  const std::string err = read_file(dir.file("err"));
  EXPECT_EQ(err.find("gagal"), std::string::npos) << err;
  EXPECT_NE(err.find("OpenGL: no display (SDL video driver \"offscreen\")"), std::string::npos) << err;
  EXPECT_EQ(read_file(dir.file("local") + "/Quillora/startup-error.log").find("Vulkan"), std::string::npos);
}

namespace {

// The probe's status line, once it is written whole.
std::string wait_for_line(const std::string& path) {
  std::string line;
  xtest::poll_until([&] {
    line = read_file(path);
    return line.ends_with('\n');
  });
  return line;
}

}  // namespace

TEST(Window, SnapshotImageIsServedAsPngOnTheClipboard) {
  xtest::XServer x;
  for (const auto& [width, height] : {std::pair{37u, 21u}, std::pair{2600u, 1800u}}) {  // the second needs INCR
    TempDir dir;
    xtest::Child probe({CLIPBOARD_PROBE, std::to_string(width), std::to_string(height)},
                       xtest::program_env(dir, x.display()), dir.file("out"), dir.file("err"));
    // The line comes once the probe owns the clipboard.
    EXPECT_EQ(wait_for_line(dir.file("out")), "Area copied as an image (" + std::to_string(width) + " × " +
                                                  std::to_string(height) + " px) — paste it anywhere.\n");
    xtest::Output targets = xtest::run_tool({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"}, x.display(),
                                            xtest::kPatience);
    EXPECT_NE(targets.out.find("image/png"), std::string::npos) << targets.out;
    xtest::Output png =
        xtest::run_tool({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}, x.display(), xtest::kPatience);
    ASSERT_EQ(png.code, 0);
    std::optional<RgbaPixels> image =
        decode_png(reinterpret_cast<const unsigned char*>(png.out.data()), png.out.size());
    ASSERT_TRUE(image) << png.out.size() << " bytes";
    EXPECT_EQ(image->width, static_cast<int>(width));
    EXPECT_EQ(image->height, static_cast<int>(height));
  }
}

TEST(Window, AFileDroppedOnTheWindowOpensATab) {
  xtest::XServer x;
  TempDir dir;
  const std::string pdf = testpdf::write(dir.file("dropped.pdf"), testpdf::numbered_pages(1));
  xtest::Child quillora({QUILLORA_EXECUTABLE}, xtest::program_env(dir, x.display()), dir.file("out"), dir.file("err"));
  const std::string window = wait_for_window(x.display());
  ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
  xtest::Screen screen = wait_for_start_page(x.display(), window);  // the window runs its loop
  ASSERT_TRUE(screen) << screen.problem;
  xtest::Output drop = xtest::run_tool({XDND_DROP, window, pdf}, x.display(), xtest::kPatience);
  EXPECT_EQ(drop.code, 0);
  EXPECT_EQ(wait_for_title(x.display(), window, "dropped.pdf — Quillora"), "dropped.pdf — Quillora");
}

TEST(Window, AnIdleWindowUsesNoProcessorTime) {
  xtest::XServer x;
  TempDir dir;
  xtest::Child quillora({QUILLORA_EXECUTABLE}, xtest::program_env(dir, x.display()), dir.file("out"), dir.file("err"));
  const std::string window = wait_for_window(x.display());
  ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
  xtest::Screen screen = wait_for_start_page(x.display(), window);
  ASSERT_TRUE(screen) << screen.problem;
  // utime and stime, fields 14 and 15 of /proc/<pid>/stat, in clock ticks (all threads).
  auto cpu_ticks = [&] {
    std::istringstream stat(read_file("/proc/" + std::to_string(quillora.pid()) + "/stat"));
    std::string field;
    long long total = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i) {
      if (i >= 14) total += std::stoll(field);
    }
    return total;
  };
  // The start-up's own work (the engine loading its library) may still run
  // on a loaded machine after the first frame: first the count stops.
  ASSERT_TRUE(xtest::poll_until([&] {
    const long long before = cpu_ticks();
    std::this_thread::sleep_for(500ms);
    return cpu_ticks() == before;
  })) << "the program never became idle";
  const long long before = cpu_ticks();
  std::this_thread::sleep_for(1500ms);  // the span measured, not a wait for something
  EXPECT_LE(cpu_ticks() - before, 3);  // a few ticks at most in 1.5 s: the loop sleeps
}

TEST(Window, PageTextReplyReachesTheTextClipboard) {
  xtest::XServer x;
  TempDir dir;
  const std::string text = "Halaman satu — “teks”";
  xtest::Child probe({CLIPBOARD_PROBE, "text", text}, xtest::program_env(dir, x.display()), dir.file("out"), dir.file("err"));
  EXPECT_EQ(wait_for_line(dir.file("out")), "Text of page 1 copied to the clipboard.\n");
  std::string pasted;
  xtest::poll_until([&] {  // the copy happens after the frame
    pasted = xtest::run_tool({"xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o"}, x.display()).out;
    return pasted == text;
  });
  EXPECT_EQ(pasted, text);
}

namespace {

// Pixel rows of the GTK selection colour across a third of a file chooser:
// 25 for each selected file in the default theme.
int selected_rows(const RgbaPixels& shot) {
  constexpr std::uint8_t kSelection[3] = {53, 132, 228};
  int rows = 0;
  for (int y = 0; y < shot.height; ++y) {
    int hits = 0;
    for (int x = 0; x < shot.width; ++x) hits += distance(pixel(shot, x, y), kSelection) <= 30;
    rows += hits > shot.width / 3;
  }
  return rows;
}

}  // namespace

TEST(Window, FileDialogsFilterPdfsSelectSeveralAndProposeTheName) {
  xtest::XServer x;
  TempDir dir;
  // A folder of its own, so that the listing holds these files alone.
  const std::string docs = dir.file("docs");
  mkdir(docs.c_str(), 0755);
  for (const char* name : {"a.pdf", "B.PDF", "notes.txt"}) write_file(docs + "/" + name, "%PDF-1.4");
  auto env = xtest::program_env(dir, x.display());
  env["HOME"] = dir.path();  // GTK keeps its own recent-files list under it
  env["XDG_DATA_HOME"] = dir.file("data");
  env["XDG_CONFIG_HOME"] = dir.file("config");
  struct Case {
    std::vector<std::string> args;
    const char* title;
    bool select_all;  // Ctrl+A once the listing is there
    const char* key;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"open", docs}, "Open PDF", true, "Return", docs + "/B.PDF\n" + docs + "/a.pdf\ndone\n"},
      {{"save", docs, "copy.pdf"}, "Save a copy as", false, "Return", docs + "/copy.pdf\ndone\n"},
      {{"open", docs}, "Open PDF", false, "Escape", "done\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {DIALOG_PROBE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    xtest::Child probe(argv, env, dir.file("out"), dir.file("err"));
    std::string window;
    xtest::poll_until([&] {
      xtest::Output found = xtest::run_tool({"xdotool", "search", "--onlyvisible", "--name", c.title}, x.display());
      if (found.code == 0) window = found.out.substr(0, found.out.find('\n'));
      return !window.empty();
    });
    ASSERT_FALSE(window.empty()) << c.title << ": " << read_file(dir.file("err"));
    xtest::Screen drawn = xtest::wait_for_screen(x.display(), window, [](const RgbaPixels&) { return ""; });
    ASSERT_TRUE(drawn) << c.title << ": " << drawn.problem;
    xtest::run_tool({"xdotool", "windowfocus", "--sync", window}, x.display());
    if (c.select_all) {
      // Both PDFs selected, and the text file not listed. The folder is
      // listed in the background: a press before that selects nothing, so
      // Ctrl+A goes again until the selection shows.
      xtest::run_tool({"xdotool", "key", "--window", window, "ctrl+a"}, x.display());
      xtest::Screen all = xtest::wait_for_screen(x.display(), window, [&](const RgbaPixels& shot) -> std::string {
        const int rows = selected_rows(shot);
        if (rows >= 45) return "";
        xtest::run_tool({"xdotool", "key", "--window", window, "ctrl+a"}, x.display());
        return std::to_string(rows) + " selected pixel rows";
      });
      ASSERT_TRUE(all) << c.title << ": " << all.problem;
    }
    xtest::run_tool({"xdotool", "key", "--window", window, c.key}, x.display());
    EXPECT_EQ(probe.wait(xtest::kPatience), 0) << c.title;
    EXPECT_EQ(read_file(dir.file("out")), c.expected) << c.title;
  }
  // GTK keeps no recent-files list of its own (it may write an empty one).
  EXPECT_EQ(read_file(dir.file("data/recently-used.xbel")).find("<bookmark"), std::string::npos);
}

// Without a session bus neither the window nor a file dialog starts one
// (dbus-launch would record it under $HOME/.dbus), and both still work.
TEST(Window, WithoutASessionBusNothingStartsOne) {
  xtest::XServer x;
  TempDir dir;
  auto env = xtest::program_env(dir, x.display());
  env["HOME"] = dir.path();
  env["DBUS_SESSION_BUS_ADDRESS"] = std::nullopt;
  env["XDG_RUNTIME_DIR"] = std::nullopt;
  env["NO_AT_BRIDGE"] = std::nullopt;  // the accessibility bridge asks the session bus too
  {
    xtest::Child quillora({QUILLORA_EXECUTABLE}, env, dir.file("out"), dir.file("err"));
    const std::string window = wait_for_window(x.display());
    ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
    xtest::Screen drawn = xtest::wait_for_screen(x.display(), window, xtest::painted);
    ASSERT_TRUE(drawn) << drawn.problem;
  }
  xtest::Child probe({DIALOG_PROBE, "open", dir.path()}, env, dir.file("probe-out"), dir.file("probe-err"));
  std::string window;
  xtest::poll_until([&] {
    xtest::Output found = xtest::run_tool({"xdotool", "search", "--onlyvisible", "--name", "Open PDF"}, x.display());
    if (found.code == 0) window = found.out.substr(0, found.out.find('\n'));
    return !window.empty();
  });
  ASSERT_FALSE(window.empty()) << read_file(dir.file("probe-err"));
  xtest::Screen drawn = xtest::wait_for_screen(x.display(), window, [](const RgbaPixels&) { return ""; });
  ASSERT_TRUE(drawn) << drawn.problem;
  xtest::run_tool({"xdotool", "windowfocus", "--sync", window}, x.display());
  xtest::run_tool({"xdotool", "key", "--window", window, "Escape"}, x.display());
  EXPECT_EQ(probe.wait(xtest::kPatience), 0);
  EXPECT_EQ(read_file(dir.file("probe-out")), "done\n");
  struct stat info {};
  EXPECT_NE(stat(dir.file(".dbus").c_str(), &info), 0) << "a session bus was started";
}
