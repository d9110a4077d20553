// The password prompt in the program's own window on a private Xvfb: a
// locked document asks for its password, a wrong one brings the red retry
// notice, the right one shows the page; two locked documents ask in turn.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/harness.h"
#include "support/pdf_writer.h"
#include "program_window.h"
#include "screen_pixels.h"
#include "x_session.h"

using namespace std::chrono_literals;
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

// The program started on the documents, in a window of its own.
class Program : public xtest::ProgramWindow {
 public:
  explicit Program(const std::vector<std::string>& files) { start(files); }
  void type(const std::string& text) { tool({"xdotool", "type", "--delay", "30", text}); }
};

}  // namespace

TEST(DialogsWindow, WrongPasswordAsksAgainAndTheRightOneOpens) {
  TempDir dir;
  const std::string locked = locked_document(dir, "locked.pdf", testpdf::black_rect(72, 500, 468, 200), "secret");
  Program w({locked});
  ASSERT_TRUE(w.ready()) << w.error();

  xtest::Screen asked = w.wait_for([](const RgbaPixels& shot) {
    if (!prompt_shown(shot)) return std::string("no password prompt yet");
    return retry_shown(shot) || page_shown(shot) ? std::string("more than the first prompt") : std::string();
  });
  ASSERT_TRUE(asked) << asked.problem << "\n" << w.error();
  w.focus();

  // The field has the keyboard without a click.
  w.type("wrong");
  w.key("Return");
  xtest::Screen again = w.wait_for([](const RgbaPixels& shot) {
    if (page_shown(shot)) return std::string("the page opened with a wrong password");
    return prompt_shown(shot) && retry_shown(shot) ? std::string() : std::string("no retry notice yet");
  });
  ASSERT_TRUE(again) << again.problem;

  w.type("secret");
  w.key("Return");
  xtest::Screen opened = w.wait_for([](const RgbaPixels& shot) {
    if (retry_shown(shot)) return std::string("the retry notice is still shown");
    return page_shown(shot) ? std::string() : std::string("no page drawn yet");
  });
  ASSERT_TRUE(opened) << opened.problem;
  EXPECT_FALSE(prompt_shown(*opened.shot));
}

TEST(DialogsWindow, TwoLockedDocumentsAskForTheirPasswordsInTurn) {
  TempDir dir;
  const std::string first = locked_document(dir, "a.pdf", testpdf::black_rect(72, 500, 468, 200), "secret");
  // The second prompt is told from the first by its width: its file name is long.
  const std::string second =
      locked_document(dir, "a-second-locked-document-whose-name-makes-its-prompt-wide.pdf",
                      testpdf::color_rect(0, 0, 200, 72, 500, 468, 200), "other");

  Program w({first, second});
  ASSERT_TRUE(w.ready()) << w.error();

  xtest::Screen asked = w.wait_for([](const RgbaPixels& shot) {
    if (!prompt_shown(shot)) return std::string("no password prompt yet");
    return retry_shown(shot) ? std::string("a retry notice before any password") : std::string();
  });
  ASSERT_TRUE(asked) << asked.problem << "\n" << w.error();
  const int first_width = prompt_width(*asked.shot);
  w.focus();

  // The first document's password answers the first prompt: a prompt that
  // the second one had replaced would refuse it.
  w.type("secret");
  w.key("Return");
  xtest::Screen next = w.wait_for([&](const RgbaPixels& shot) {
    if (retry_shown(shot)) return std::string("the first password went to another prompt");
    if (!prompt_shown(shot)) return std::string("no second prompt");
    return prompt_width(shot) > first_width + 80 ? std::string() : std::string("still the first prompt");
  });
  ASSERT_TRUE(next) << next.problem;

  w.type("other");
  w.key("Return");
  xtest::Screen opened = w.wait_for([](const RgbaPixels& shot) {
    if (retry_shown(shot)) return std::string("the second password was refused");
    if (prompt_shown(shot)) return std::string("a prompt is still shown");
    return page_shown(shot) || blue_page_shown(shot) ? std::string() : std::string("no page drawn yet");
  });
  ASSERT_TRUE(opened) << opened.problem;

  // Both documents opened: the other tab shows the other page.
  const bool black_first = page_shown(*opened.shot);
  w.key("ctrl+Tab");
  xtest::Screen other = w.wait_for([&](const RgbaPixels& shot) {
    const bool shown = black_first ? blue_page_shown(shot) && !page_shown(shot)
                                   : page_shown(shot) && !blue_page_shown(shot);
    return shown ? std::string() : std::string("the other document's page is not drawn");
  });
  EXPECT_TRUE(other) << other.problem;
}
