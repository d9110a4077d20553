// The password prompt in the program's own window on a private Xvfb: a
// locked document asks for its password, a wrong one brings the red retry
// notice, the right one shows the page; two locked documents ask in turn.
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

// The dialog's title bar: the top-most window's highlight, as wide as the dialog.
int prompt_width(const RgbaPixels& shot) { return longest_run(shot, 228, 239, 250, 2).length; }
bool prompt_shown(const RgbaPixels& shot) { return prompt_width(shot) > 120; }
// The retry notice's red letters.
bool retry_shown(const RgbaPixels& shot) { return xtest::count_near(shot, 192, 59, 43, 24) > 20; }
// The page's wide black bar.
bool page_shown(const RgbaPixels& shot) { return longest_run(shot, 0, 0, 0, 40).length > 300; }
// The other document's wide blue bar.
bool blue_page_shown(const RgbaPixels& shot) { return longest_run(shot, 0, 0, 200, 40).length > 300; }

// A one-page document with a wide bar, locked by qpdf with the password.
std::string locked_document(TempDir& dir, const std::string& name, const std::string& bar,
                            const std::string& password) {
  testpdf::Document document;
  testpdf::Page page;
  page.content = bar;
  document.pages.push_back(page);
  const std::string plain = testpdf::write(dir.file("plain-" + name), document);
  const std::string locked = dir.file(name);
  const std::string command = "qpdf --encrypt " + password + " owner 256 -- '" + plain + "' '" + locked + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return locked;
}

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

TEST(DialogsWindow, TwoLockedDocumentsAskForTheirPasswordsInTurn) {
  TempDir dir;
  const std::string first = locked_document(dir, "a.pdf", testpdf::black_rect(72, 500, 468, 200), "secret");
  // The second prompt is told from the first by its width: its file name is long.
  const std::string second =
      locked_document(dir, "a-second-locked-document-whose-name-makes-its-prompt-wide.pdf",
                      testpdf::color_rect(0, 0, 200, 72, 500, 468, 200), "other");

  xtest::XServer x;
  const xtest::ProgramEnv env = xtest::program_env(dir, x.display());
  xtest::Child program({QUILLORA_EXECUTABLE, first, second}, env, dir.file("out"), dir.file("err"));
  const std::string window = xtest::wait_for_window(x.display());
  ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
  auto tool = [&](const std::vector<std::string>& argv) { return xtest::run_tool(argv, x.display(), 20s); };
  auto wait_for = [&](const xtest::ScreenCheck& check) { return xtest::wait_for_screen(x.display(), window, check); };

  xtest::Screen asked = wait_for([](const RgbaPixels& shot) {
    if (!prompt_shown(shot)) return std::string("no password prompt yet");
    return retry_shown(shot) ? std::string("a retry notice before any password") : std::string();
  });
  ASSERT_TRUE(asked) << asked.problem << "\n" << read_file(dir.file("err"));
  const int first_width = prompt_width(*asked.shot);
  tool({"xdotool", "windowfocus", "--sync", window});

  // The first document's password answers the first prompt: a prompt that
  // the second one had replaced would refuse it.
  tool({"xdotool", "type", "--delay", "30", "secret"});
  tool({"xdotool", "key", "Return"});
  xtest::Screen next = wait_for([&](const RgbaPixels& shot) {
    if (retry_shown(shot)) return std::string("the first password went to another prompt");
    if (!prompt_shown(shot)) return std::string("no second prompt");
    return prompt_width(shot) > first_width + 80 ? std::string() : std::string("still the first prompt");
  });
  ASSERT_TRUE(next) << next.problem;

  tool({"xdotool", "type", "--delay", "30", "other"});
  tool({"xdotool", "key", "Return"});
  xtest::Screen opened = wait_for([](const RgbaPixels& shot) {
    if (retry_shown(shot)) return std::string("the second password was refused");
    if (prompt_shown(shot)) return std::string("a prompt is still shown");
    return page_shown(shot) || blue_page_shown(shot) ? std::string() : std::string("no page drawn yet");
  });
  ASSERT_TRUE(opened) << opened.problem;

  // Both documents opened: the other tab shows the other page.
  const bool black_first = page_shown(*opened.shot);
  tool({"xdotool", "key", "ctrl+Tab"});
  xtest::Screen other = wait_for([&](const RgbaPixels& shot) {
    const bool shown = black_first ? blue_page_shown(shot) && !page_shown(shot)
                                   : page_shown(shot) && !blue_page_shown(shot);
    return shown ? std::string() : std::string("the other document's page is not drawn");
  });
  EXPECT_TRUE(other) << other.problem;
  program.terminate();
}
