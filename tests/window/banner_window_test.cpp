// The update banner in a real window: the update thread finds a newer
// version on a loopback HTTPS server, and the strip appears between the
// toolbar and the start page in the frame that the message wakes.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "support/harness.h"
#include "support/https_server.h"
#include "x_session.h"

using testing_support::HttpsServer;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

int distance(const std::uint8_t* p, int r, int g, int b) { return std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b); }

// The bars above the banner (menu bar, toolbar) take fewer rows than this.
constexpr int kBarsAbove = 100;

// "" once the banner's fill runs across the window under the bars above,
// with text on it, and the start page's fill lies below it.
std::string banner_drawn(const RgbaPixels& shot) {
  if (shot.width < 100 || shot.height < kBarsAbove + 100) return "a screenshot of " + std::to_string(shot.width) + " px";
  auto at = [&](int x, int y) { return &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4]; };
  auto banner_row = [&](int y) { return distance(at(3, y), 228, 239, 250) <= 6 && distance(at(shot.width - 3, y), 228, 239, 250) <= 6; };
  int top = 0;
  while (top < kBarsAbove && !banner_row(top)) ++top;
  if (top == kBarsAbove) return "no banner fill under the bars";
  if (top == 0) return "banner fill in the top row, where the menu bar belongs";
  int bottom = top;
  int ink = 0;
  for (; bottom < shot.height && banner_row(bottom); ++bottom)
    for (int x = 0; x < shot.width / 2; ++x) ink += distance(at(x, bottom), 228, 239, 250) > 200 ? 1 : 0;
  if (bottom - top < 15) return std::to_string(bottom - top) + " rows of banner fill";
  if (distance(at(3, bottom + 10), 217, 221, 226) > 6) return "no start page fill below the banner";
  return ink > 50 ? "" : "no text on the banner";
}

}  // namespace

TEST(UpdateBannerWindow, ANewerVersionShowsTheBanner) {
  HttpsServer server;
  server.put("api/aplikasi/quillora", R"({"versi":"2.0"})");
  server.put("apps/quillora/linux/changelog.json", R"([{"versi":"2.0","en":["Faster search"],"id":["Pencarian lebih cepat"]}])");
  xtest::XServer x;
  TempDir dir;
  xtest::ProgramEnv env = xtest::program_env(dir, x.display(), std::nullopt);
  env["TMPDIR"] = dir.path();
  xtest::Child probe({BANNER_PROBE, server.host(), server.ca_file()}, env, dir.file("out"), dir.file("err"));
  // SDL names the window's class after the program.
  const std::string window = xtest::wait_for_window(x.display(), "banner_probe");
  ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
  xtest::Screen screen = xtest::wait_for_screen(x.display(), window, banner_drawn);
  EXPECT_TRUE(screen) << screen.problem << "\n" << read_file(dir.file("err"));
  EXPECT_EQ(server.requests().front(), "/api/aplikasi/quillora");
  kill(probe.pid(), SIGTERM);
  EXPECT_EQ(probe.wait(xtest::kPatience), 0) << read_file(dir.file("err"));
}
