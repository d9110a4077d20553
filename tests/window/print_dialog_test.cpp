// The printer dialog driven by keys under Xvfb: the cups-pdf queue of a
// private scheduler is chosen, a page range typed, and the job arrives.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include "support/cups_server.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "x_session.h"

using namespace testing_support;

namespace {

// Pixel rows of the GTK selection colour across a third of the dialog: the
// queue's row once the dialog has listed and chosen it.
int selected_rows(const RgbaPixels& shot) {
  int rows = 0;
  for (int y = 0; y < shot.height; ++y) {
    int hits = 0;
    for (int x = 0; x < shot.width; ++x) {
      const std::uint8_t* p = &shot.rgba[(std::size_t(y) * shot.width + x) * 4];
      hits += std::abs(p[0] - 53) + std::abs(p[1] - 132) + std::abs(p[2] - 228) <= 30;
    }
    rows += hits > shot.width / 3;
  }
  return rows;
}

}  // namespace

TEST(PrintDialog, ChosenQueueAndRangeGiveTheJob) {
  CupsServer server;
  if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  xtest::XServer x;
  TempDir dir;
  const std::string pdf = testpdf::write(dir.file("five.pdf"), testpdf::numbered_pages(5));
  const std::string title = "quillora-dialog-" + std::to_string(::getpid());
  std::map<std::string, std::optional<std::string>> env{
      {"DISPLAY", x.display()},         {"WAYLAND_DISPLAY", std::nullopt},   {"LOCALAPPDATA", dir.file("local")},
      {"HOME", dir.path()},             {"XDG_CONFIG_HOME", dir.file("cfg")}, {"LANG", "C.UTF-8"},
      {"CUPS_SERVER", server.socket_path()}};
  xtest::Child probe({PRINT_PROBE, pdf, title}, env, dir.file("out"), dir.file("err"));

  std::string window;
  xtest::poll_until([&] {
    xtest::Output found = xtest::run_tool({"xdotool", "search", "--onlyvisible", "--name", "^Print$"}, x.display());
    if (found.code == 0) window = found.out.substr(0, found.out.find('\n'));
    return !window.empty();
  });
  ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
  // The queue is the default one: the dialog selects it once it has listed it.
  xtest::Screen listed = xtest::wait_for_screen(x.display(), window, [](const RgbaPixels& shot) -> std::string {
    const int rows = selected_rows(shot);
    return rows >= 15 ? "" : std::to_string(rows) + " selected pixel rows";
  });
  ASSERT_TRUE(listed) << listed.problem;

  // Alt+E picks "Pages:"; Tab then Shift+Tab reach its field.
  xtest::run_tool({"xdotool", "windowfocus", "--sync", window}, x.display());
  for (const char* key : {"alt+e", "Tab", "shift+Tab", "ctrl+a"})
    xtest::run_tool({"xdotool", "key", "--window", window, key}, x.display());
  xtest::run_tool({"xdotool", "type", "--window", window, "2-3"}, x.display());
  xtest::run_tool({"xdotool", "key", "--window", window, "Return"}, x.display());

  EXPECT_EQ(probe.wait(xtest::kPatience), 0) << read_file(dir.file("err"));
  EXPECT_EQ(read_file(dir.file("out")), "pages 1 2\nsent 2\n");
  EXPECT_EQ(server.wait_for_job_end(title), IPP_JSTATE_COMPLETED);
  EXPECT_TRUE(server.wait_for_output(title)) << "cups-pdf wrote nothing";
  server.remove_output(title);
}
