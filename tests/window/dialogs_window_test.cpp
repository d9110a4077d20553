// The password prompt in the program's own window on a private Xvfb: a
// locked document asks for its password, a wrong one brings the red retry
// notice, the right one shows the page.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/harness.h"
#include "support/pdf_writer.h"
#include "screen_pixels.h"
#include "x_session.h"

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

using xtest::longest_run;

// The dialog's title bar: the top-most window's highlight.
bool prompt_shown(const RgbaPixels& shot) { return longest_run(shot, 228, 239, 250, 2).length > 120; }
// The retry notice's red letters.
bool retry_shown(const RgbaPixels& shot) { return xtest::count_near(shot, 192, 59, 43, 24) > 20; }
// The page's wide black bar.
bool page_shown(const RgbaPixels& shot) { return longest_run(shot, 0, 0, 0, 40).length > 300; }

}  // namespace

TEST(DialogsWindow, WrongPasswordAsksAgainAndTheRightOneOpens) {
  TempDir dir;
  testpdf::Document document;
  testpdf::Page page;
  page.content = testpdf::black_rect(72, 500, 468, 200);
  document.pages.push_back(page);
  const std::string plain = testpdf::write(dir.file("plain.pdf"), document);
  const std::string locked = dir.file("locked.pdf");
  const std::string command = "qpdf --encrypt secret owner 256 -- '" + plain + "' '" + locked + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  xtest::XServer x;
  const xtest::ProgramEnv env = xtest::program_env(dir, x.display());
  xtest::Child program({QUILLORA_EXECUTABLE, locked}, env, dir.file("out"), dir.file("err"));
  const std::string window = xtest::wait_for_window(x.display());
  ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
  auto tool = [&](const std::vector<std::string>& argv) { return xtest::run_tool(argv, x.display(), 20s); };
  auto wait_for = [&](const xtest::ScreenCheck& check) { return xtest::wait_for_screen(x.display(), window, check); };

  xtest::Screen asked = wait_for([](const RgbaPixels& shot) {
    if (!prompt_shown(shot)) return std::string("no password prompt yet");
    return retry_shown(shot) || page_shown(shot) ? std::string("more than the first prompt") : std::string();
  });
  ASSERT_TRUE(asked) << asked.problem << "\n" << read_file(dir.file("err"));
  tool({"xdotool", "windowfocus", "--sync", window});

  // The field has the keyboard without a click.
  tool({"xdotool", "type", "--delay", "30", "wrong"});
  tool({"xdotool", "key", "Return"});
  xtest::Screen again = wait_for([](const RgbaPixels& shot) {
    if (page_shown(shot)) return std::string("the page opened with a wrong password");
    return prompt_shown(shot) && retry_shown(shot) ? std::string() : std::string("no retry notice yet");
  });
  ASSERT_TRUE(again) << again.problem;

  tool({"xdotool", "type", "--delay", "30", "secret"});
  tool({"xdotool", "key", "Return"});
  xtest::Screen opened = wait_for([](const RgbaPixels& shot) {
    if (retry_shown(shot)) return std::string("the retry notice is still shown");
    return page_shown(shot) ? std::string() : std::string("no page drawn yet");
  });
  ASSERT_TRUE(opened) << opened.problem;
  EXPECT_FALSE(prompt_shown(*opened.shot));
  program.terminate();
}
