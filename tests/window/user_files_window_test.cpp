// The program's window with hostile per-user files in place: it starts, draws
// its start page, says which files it could not use, and ends with 0 without
// touching the file it could not read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "support/harness.h"
#include "x_session.h"

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Plants three unusable per-user files, starts the program on a private display and waits for its
// start page, then checks standard error and the files themselves. The files must be in place
// before the launch, and the checks on disk come after the exit so that they cover shutdown too.
TEST(Window, HostileUserFilesAreNamedAndTheUnreadableOneIsLeftAlone) {
  xtest::XServer x;
  TempDir dir;
  const std::string folder = dir.file("settings/Quillora");
  std::filesystem::create_directories(folder);
  // Well-formed JSON: the brackets balance, so only the nesting, 100000 arrays deep, is extreme.
  const std::string deep = R"({"language": "id", "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  write_file(folder + "/settings.json", deep);
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir.file("fifo"), folder + "/terakhir.json");
  // Cut off inside a key, as a half-written file would be.
  write_file(folder + "/posisi.json", R"({"/a.pdf":{"page":3,"zo)");

  const xtest::ProgramEnv env = xtest::program_env(dir, x.display());
  xtest::Child quillora({QUILLORA_EXECUTABLE}, env, dir.file("out"), dir.file("err"));
  const std::string window = xtest::wait_for_window(x.display());
  ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
  xtest::Screen screen = xtest::wait_for_screen(x.display(), window, xtest::start_page);
  ASSERT_TRUE(screen) << screen.problem;

  const std::string notice =
      "quillora: Not usable, replaced at the next save: settings.json, posisi.json. "
      "Cannot be read, left as it is and not saved to: terakhir.json.\n";
  // Compares the whole text, so an extra line fails as well.
  EXPECT_TRUE(xtest::poll_until([&] { return read_file(dir.file("err")) == notice; })) << read_file(dir.file("err"));
  kill(quillora.pid(), SIGTERM);
  EXPECT_EQ(quillora.wait(xtest::kPatience), 0);
  EXPECT_EQ(read_file(dir.file("err")), notice);
  // A save that renames a new file into place would leave a regular file here instead of the link.
  EXPECT_TRUE(std::filesystem::is_symlink(folder + "/terakhir.json"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo")));
  EXPECT_EQ(read_file(folder + "/settings.json"), deep) << "nothing was saved in this run";
}
