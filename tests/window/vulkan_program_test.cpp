// The whole program drawn by the Vulkan back end on a private Xvfb (Mesa's
// software Vulkan driver): a document page as the OpenGL back end draws it,
// resizing, many documents opened and closed, and the renderer order when
// there is no Vulkan driver at all.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "support/harness.h"
#include "support/pdf_writer.h"
#include "x_session.h"

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

constexpr const char* kNoDriver = "/nonexistent/quillora-no-vulkan-driver.json";
constexpr const char* kNoEglVendor = "/nonexistent/quillora-no-egl-vendor.json";

using Env = std::map<std::string, std::optional<std::string>>;

Env program_env(const TempDir& dir, const std::string& display, std::optional<std::string> renderer) {
  return xtest::program_env(dir, display, std::move(renderer));
}

// Pages with a wide black bar and large text, so a drawn page image is easy
// to tell from the placeholder and glyph edges show in a comparison.
testpdf::Document fixture(int pages) {
  testpdf::Document document;
  for (int i = 0; i < pages; ++i) {
    testpdf::Page page;
    page.content = testpdf::black_rect(80, 150, 452, 400) +
                   testpdf::text_at(80, 680, 48, "Halaman " + std::to_string(i + 1)) +
                   testpdf::text_at(80, 600, 14, "The quick brown fox jumps over the lazy dog.");
    document.pages.push_back(page);
  }
  return document;
}

// The share of black pixels in rows [top, bottom), the whole window by default.
double black_share(const RgbaPixels& shot, int top = 0, int bottom = -1) {
  if (bottom < 0) bottom = shot.height;
  std::size_t black = 0;
  const std::size_t begin = static_cast<std::size_t>(top) * shot.width * 4;
  const std::size_t end = static_cast<std::size_t>(bottom) * shot.width * 4;
  for (std::size_t i = begin; i < end; i += 4) black += shot.rgba[i] < 40 && shot.rgba[i + 1] < 40;
  return end > begin ? static_cast<double>(black) / static_cast<double>((end - begin) / 4) : 0.0;
}

// The window once it settles showing a page image (the render has arrived).
xtest::Screen settled_page(const std::string& display, const std::string& window) {
  return xtest::wait_for_screen(display, window, [](const RgbaPixels& shot) -> std::string {
    return black_share(shot) > 0.1 ? "" : "no page image";
  });
}

// The window once it settles showing no page: the start page. Its panel
// lies between the bars above (menu bar, toolbar, tab bar) and the status
// bar below; their text and icons are not a page.
xtest::Screen settled_start_page(const std::string& display, const std::string& window) {
  return xtest::wait_for_screen(display, window, [](const RgbaPixels& shot) -> std::string {
    if (shot.height < 200) return "a window " + std::to_string(shot.height) + " px high";
    const std::uint8_t* edge = &shot.rgba[(shot.height / 2 * static_cast<std::size_t>(shot.width) + 5) * 4];
    if (edge[0] != 217 || edge[1] != 221 || edge[2] != 226) return "no panel fill at the left edge";
    return black_share(shot, 100, shot.height - 60) < 0.01 ? "" : "a page is still shown";
  });
}

struct Difference {
  double mean = 0;      // of each pixel's largest channel difference
  double far_share = 0;  // pixels that differ by more than a quarter of the range
};

Difference compare(const RgbaPixels& a, const RgbaPixels& b) {
  double total = 0;
  std::size_t far = 0;
  const std::size_t pixels = a.rgba.size() / 4;
  for (std::size_t i = 0; i < pixels; ++i) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.rgba[i * 4 + c] - b.rgba[i * 4 + c]));
    total += worst;
    far += worst > 64;
  }
  return {total / static_cast<double>(pixels), static_cast<double>(far) / static_cast<double>(pixels)};
}

// The colour at a point, as "r,g,b".
std::string colour_at(const RgbaPixels& shot, int x, int y) {
  const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

long resident_kib(pid_t pid) {
  std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

TEST(VulkanProgram, ADocumentPageLooksAsTheOpenGLBackEndDrawsIt) {
  xtest::XServer x;
  TempDir dir;
  const std::string pdf = testpdf::write(dir.file("halaman.pdf"), fixture(3));
  std::map<std::string, RgbaPixels> shots;
  for (const char* renderer : {"opengl", "vulkan"}) {
    xtest::Child program({QUILLORA_EXECUTABLE, pdf}, program_env(dir, x.display(), renderer), dir.file("out"),
                         dir.file("err"));
    const std::string window = xtest::wait_for_window(x.display());
    ASSERT_FALSE(window.empty()) << renderer << ": " << read_file(dir.file("err"));
    EXPECT_EQ(xtest::wait_for_title(x.display(), window, "halaman.pdf — Quillora"), "halaman.pdf — Quillora");
    xtest::Screen screen = settled_page(x.display(), window);
    ASSERT_TRUE(screen) << renderer << ": " << screen.problem;
    kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait(xtest::kPatience), 0) << renderer;
    EXPECT_EQ(read_file(dir.file("err")), "") << renderer;
    shots[renderer] = std::move(*screen.shot);
  }
  const RgbaPixels& gl = shots["opengl"];
  const RgbaPixels& vk = shots["vulkan"];
  ASSERT_EQ(vk.width, gl.width);
  ASSERT_EQ(vk.height, gl.height);
  const Difference difference = compare(gl, vk);
  EXPECT_LT(difference.mean, 1.5);
  EXPECT_LT(difference.far_share, 0.002);
  std::printf("OpenGL against Vulkan: mean difference %.3f, %.4f%% of pixels far apart\n", difference.mean,
              100 * difference.far_share);
}

TEST(VulkanProgram, ResizingKeepsDrawingTheWholeWindow) {
  xtest::XServer x;
  TempDir dir;
  const std::string pdf = testpdf::write(dir.file("halaman.pdf"), fixture(3));
  xtest::Child program({QUILLORA_EXECUTABLE, pdf}, program_env(dir, x.display(), "vulkan"), dir.file("out"),
                       dir.file("err"));
  const std::string window = xtest::wait_for_window(x.display());
  ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
  xtest::Screen first = settled_page(x.display(), window);
  ASSERT_TRUE(first) << first.problem;
  // The view's background, left of the page at mid height. (Sizes stay
  // within the screen from the window's place: import clips to the screen.)
  const std::string background = colour_at(*first.shot, 5, first.shot->height / 2);
  for (const auto& [width, height] : {std::pair{900, 600}, std::pair{1200, 860}, std::pair{840, 540}}) {
    xtest::run_tool({"xdotool", "windowsize", "--sync", window, std::to_string(width), std::to_string(height)},
                    x.display());
    // A frame of the new size; near the bottom-left corner, above the status
    // bar, the view's background shows that the swapchain covers the whole
    // new size.
    xtest::Screen screen = xtest::wait_for_screen(x.display(), window, [&](const RgbaPixels& shot) -> std::string {
      if (shot.width != width || shot.height != height)
        return "the window shows " + std::to_string(shot.width) + "x" + std::to_string(shot.height);
      if (black_share(shot) <= 0.05) return "no page image";
      const std::string corner = colour_at(shot, 5, height - 60);
      return corner == background ? "" : "the corner is " + corner;
    });
    EXPECT_TRUE(screen) << width << "x" << height << ": " << screen.problem;
  }
  kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.wait(xtest::kPatience), 0);
  EXPECT_EQ(read_file(dir.file("err")), "");
}

// Every document's page images are textures; closing a tab must give them
// back, so twenty documents cost no more than the first few.
TEST(VulkanProgram, OpeningAndClosingTwentyDocumentsDoesNotGrowMemory) {
  xtest::XServer x;
  TempDir dir;
  xtest::Child program({QUILLORA_EXECUTABLE}, program_env(dir, x.display(), "vulkan"), dir.file("out"),
                       dir.file("err"));
  const std::string window = xtest::wait_for_window(x.display());
  ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
  xtest::Screen start = settled_start_page(x.display(), window);
  ASSERT_TRUE(start) << start.problem;
  xtest::run_tool({"xdotool", "windowfocus", "--sync", window}, x.display());
  long after_warm_up = 0;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "doc" + std::to_string(i) + ".pdf";
    const std::string pdf = testpdf::write(dir.file(name), fixture(4));
    EXPECT_EQ(xtest::run_tool({XDND_DROP, window, pdf}, x.display(), xtest::kPatience).code, 0);
    ASSERT_EQ(xtest::wait_for_title(x.display(), window, name + " — Quillora"), name + " — Quillora") << i;
    xtest::Screen shown = settled_page(x.display(), window);
    ASSERT_TRUE(shown) << name << " is drawn before it is closed: " << shown.problem;
    xtest::run_tool({"xdotool", "key", "--window", window, "ctrl+w"}, x.display());
    xtest::Screen closed = settled_start_page(x.display(), window);
    ASSERT_TRUE(closed) << name << " is closed: " << closed.problem;
    ASSERT_EQ(xtest::wait_for_title(x.display(), window, "Quillora"), "Quillora") << i;
    if (i == 4) after_warm_up = resident_kib(program.pid());
  }
  const long growth_kib = resident_kib(program.pid()) - after_warm_up;
  // Each document's visible page images are several MiB of texture: fifteen kept would be ~100 MiB.
  EXPECT_LT(growth_kib, 40L * 1024) << "resident memory grew by " << growth_kib / 1024 << " MiB";
  std::printf("resident after 5 documents %ld KiB, growth over the next 15: %ld KiB\n", after_warm_up, growth_kib);
  kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.wait(xtest::kPatience), 0);
  EXPECT_EQ(read_file(dir.file("err")), "");
}

// Without a driver the default order still opens the window with OpenGL,
// without a word about Vulkan; without EGL OpenGL still opens it, through
// GLX; and when OpenGL cannot open the window the Vulkan back end takes over
// after the retry line.
TEST(VulkanProgram, RendererOrderWithAndWithoutAVulkanDriver) {
  struct Case {
    const char* name;
    Env extra;
    const char* expected_err;
  };
  const Case cases[] = {
      {"no Vulkan driver", {{"VK_ICD_FILENAMES", kNoDriver}, {"VK_DRIVER_FILES", std::nullopt}}, ""},
      // Mesa refuses the OpenGL 3 context the OpenGL back end asks for.
      {"no OpenGL 3", {{"MESA_GL_VERSION_OVERRIDE", "2.1"}}, "renderer OpenGL gagal (SDL_GL_CreateContext: "},
      // No EGL vendor: OpenGL reaches the driver through GLX instead, without a word.
      {"no EGL driver", {{"__EGL_VENDOR_LIBRARY_FILENAMES", kNoEglVendor}, {"__EGL_VENDOR_LIBRARY_DIRS", std::nullopt}}, ""},
  };
  for (const Case& c : cases) {
    xtest::XServer x;
    TempDir dir;
    Env env = program_env(dir, x.display(), std::nullopt);
    env.insert(c.extra.begin(), c.extra.end());
    xtest::Child program({QUILLORA_EXECUTABLE}, env, dir.file("out"), dir.file("err"));
    const std::string window = xtest::wait_for_window(x.display());
    ASSERT_FALSE(window.empty()) << c.name << ": " << read_file(dir.file("err"));
    EXPECT_EQ(xtest::wait_for_title(x.display(), window, "Quillora"), "Quillora") << c.name;
    xtest::Screen screen = settled_start_page(x.display(), window);  // drawn by the renderer that took over
    ASSERT_TRUE(screen) << c.name << ": " << screen.problem;
    EXPECT_EQ(screen.shot->width, 1180) << c.name;
    kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait(xtest::kPatience), 0) << c.name;
    const std::string err = read_file(dir.file("err"));
    if (*c.expected_err == '\0') {
      EXPECT_EQ(err, "") << c.name;
    } else {
      EXPECT_TRUE(err.starts_with(c.expected_err)) << c.name << ": " << err;
      EXPECT_TRUE(err.ends_with("); mencoba berikutnya…\n")) << c.name << ": " << err;
    }
    EXPECT_EQ(read_file(dir.file("local") + "/Quillora/startup-error.log"), "") << c.name;
  }
}

// The Vulkan renderer alone and no driver: SDL already refuses the Vulkan
// window, and that is this renderer's failure in the report.
TEST(VulkanProgram, VulkanAloneWithoutADriverReportsTheVulkanFailure) {
  xtest::XServer x;
  TempDir dir;
  Env env = program_env(dir, x.display(), "vulkan");
  env["VK_ICD_FILENAMES"] = kNoDriver;
  env["VK_DRIVER_FILES"] = std::nullopt;
  xtest::Child program({QUILLORA_EXECUTABLE}, env, dir.file("out"), dir.file("err"));
  const std::string log_path = dir.file("local") + "/Quillora/startup-error.log";
  std::string log;
  xtest::poll_until([&] {
    log = read_file(log_path);
    return log.ends_with("quillora");  // written whole
  });
  EXPECT_TRUE(log.starts_with("Quillora cannot open its window.\n\nVulkan: creating the Vulkan window: "
                              "SDL_CreateWindow: "))
      << log;
  EXPECT_EQ(log.find("OpenGL"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("QUILLORA_RENDERER=vulkan quillora")) << log;
  // The report is shown in a message box on the display; OK dismisses it.
  // Its title is a UTF-8 WM_NAME, which xdotool's search does not read; xwininfo does.
  std::string box;
  xtest::poll_until([&] {
    std::istringstream windows(xtest::run_tool({"xwininfo", "-root", "-children"}, x.display()).out);
    for (std::string line; std::getline(windows, line);) {
      if (line.find("\"Quillora\"") != std::string::npos) std::istringstream(line) >> box;
    }
    return !box.empty();
  });
  ASSERT_FALSE(box.empty()) << read_file(dir.file("err"));
  // The box takes keys once it is on the screen.
  EXPECT_TRUE(xtest::poll_until([&] {
    return xtest::run_tool({"xwininfo", "-id", box}, x.display()).out.find("Map State: IsViewable") !=
           std::string::npos;
  }));
  xtest::run_tool({"xdotool", "windowfocus", "--sync", box}, x.display());
  xtest::run_tool({"xdotool", "key", "--window", box, "Return"}, x.display());
  EXPECT_EQ(program.wait(xtest::kPatience), 0);
  EXPECT_EQ(read_file(dir.file("err")), "") << "one renderer: no retry line";
}
