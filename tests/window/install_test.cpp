// The installed copy: `cmake --install` into a temporary prefix, the desktop
// entry as the desktop tools see it, the installed program started on a
// private X server and counted as installed, then its uninstall script,
// after which the prefix is empty again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "support/harness.h"
#include "updater/installed_copy.h"
#include "x_session.h"

using testing_support::read_file;
using testing_support::TempDir;

namespace {


bool executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string exe_of(pid_t pid) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// The rows of the central panel, between the bars above (menu bar, toolbar)
// and the status bar below.
constexpr int kBarsAbove = 100;
constexpr int kBarsBelow = 60;

// "" once the start page is drawn: the panel's fill between the bars and at
// least two lines of text on it.
std::string start_page(const RgbaPixels& shot) {
  auto distance = [&](int x, int y, int r, int g, int b) {
    const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
    return std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b);
  };
  if (shot.width < 20 || shot.height < kBarsAbove + kBarsBelow + 20)
    return "a screenshot of " + std::to_string(shot.width) + "x" + std::to_string(shot.height) + " px";
  if (distance(5, shot.height / 2, 217, 221, 226) > 6) return "no panel fill at the left edge";
  int lines = 0;
  bool in_line = false;
  for (int y = kBarsAbove; y < shot.height - kBarsBelow; ++y) {
    bool ink = false;
    for (int x = 0; x < shot.width && !ink; ++x) ink = distance(x, y, 217, 221, 226) > 60;
    if (ink && !in_line) ++lines;
    in_line = ink;
  }
  return lines >= 2 ? "" : std::to_string(lines) + " lines of text";
}

}  // namespace

TEST(InstalledCopy, InstallRunUninstall) {
  TempDir dir;
  const std::string prefix = dir.file("prefix");
  {
    xtest::Child install({CMAKE_COMMAND, "--install", QUILLORA_BUILD_DIR, "--prefix", prefix}, {},
                         dir.file("install.out"), dir.file("install.err"));
    ASSERT_EQ(install.wait(xtest::kPatience), 0) << read_file(dir.file("install.err"));
  }
  const std::string entry = prefix + "/share/applications/quillora.desktop";
  EXPECT_TRUE(executable(prefix + "/bin/quillora"));
  EXPECT_TRUE(executable(prefix + "/bin/uninstall-quillora"));
  EXPECT_TRUE(std::filesystem::is_regular_file(prefix + "/share/icons/hicolor/256x256/apps/quillora.png"));
  ASSERT_TRUE(std::filesystem::is_regular_file(entry));

  // The entry as the desktop sees it: valid, and opening PDF files.
  {
    xtest::Child validate({"desktop-file-validate", entry}, {}, dir.file("validate.out"), dir.file("validate.out"));
    EXPECT_EQ(validate.wait(xtest::kPatience), 0);
    EXPECT_EQ(read_file(dir.file("validate.out")), "");
  }
  const std::string text = read_file(entry);
  for (const char* line : {"Exec=quillora %F\n", "MimeType=application/pdf;\n", "Icon=quillora\n",
                           "Comment=PDF reader for Linux\n", "Comment[id]=Pembaca PDF untuk Linux\n",
                           "Name[id]=Quillora\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // update-desktop-database is in the test set: the install refreshed the cache.
  EXPECT_NE(read_file(prefix + "/share/applications/mimeinfo.cache").find("application/pdf=quillora.desktop;"),
            std::string::npos);

  // The installed program runs on its own, and counts as installed: its
  // executable's folder holds the uninstall script.
  {
    xtest::XServer x;
    xtest::Child quillora({prefix + "/bin/quillora"}, xtest::program_env(dir, x.display()), dir.file("out"), dir.file("err"));
    const std::string window = xtest::wait_for_window(x.display());
    ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
    xtest::Screen screen = xtest::wait_for_screen(x.display(), window, start_page);
    ASSERT_TRUE(screen) << screen.problem << "\n" << read_file(dir.file("err"));
    EXPECT_EQ(xtest::window_title(x.display(), window), "Quillora");
    const std::string running = exe_of(quillora.pid());
    EXPECT_EQ(running, std::filesystem::canonical(prefix + "/bin/quillora").string());
    EXPECT_TRUE(folder_marks_installed_copy(std::filesystem::path(running).parent_path().string()));
    kill(quillora.pid(), SIGTERM);
    EXPECT_EQ(quillora.wait(xtest::kPatience), 0) << read_file(dir.file("err"));
  }
  // The build tree's copy is a portable one.
  EXPECT_FALSE(folder_marks_installed_copy(std::filesystem::path(QUILLORA_EXECUTABLE).parent_path().string()));

  {
    xtest::Child uninstall({prefix + "/bin/uninstall-quillora"}, {}, dir.file("uninstall.out"),
                           dir.file("uninstall.err"));
    ASSERT_EQ(uninstall.wait(xtest::kPatience), 0) << read_file(dir.file("uninstall.err"));
  }
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::recursive_directory_iterator(prefix)) left.push_back(item.path().string());
  EXPECT_EQ(left, std::vector<std::string>{});
}

TEST(InstalledCopy, UninstallKeepsWhatWasThereBefore) {
  // A prefix in use: its folders, another program's entry and the desktop
  // cache stay; the cache no longer names Quillora.
  TempDir dir;
  const std::string prefix = dir.file("prefix");
  const std::string apps = prefix + "/share/applications";
  std::filesystem::create_directories(apps);
  std::filesystem::create_directories(prefix + "/bin");
  testing_support::write_file(apps + "/other.desktop",
                              "[Desktop Entry]\nType=Application\nName=Other\nExec=other %F\nMimeType=text/plain;\n");
  testing_support::write_file(prefix + "/bin/other", "");
  {
    xtest::Child install({CMAKE_COMMAND, "--install", QUILLORA_BUILD_DIR, "--prefix", prefix}, {},
                         dir.file("install.out"), dir.file("install.err"));
    ASSERT_EQ(install.wait(xtest::kPatience), 0) << read_file(dir.file("install.err"));
  }
  {
    xtest::Child uninstall({prefix + "/bin/uninstall-quillora"}, {}, dir.file("uninstall.out"),
                           dir.file("uninstall.err"));
    ASSERT_EQ(uninstall.wait(xtest::kPatience), 0) << read_file(dir.file("uninstall.err"));
  }
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::recursive_directory_iterator(prefix))
    left.push_back(item.path().lexically_relative(prefix).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bin", "bin/other", "share", "share/applications",
                                            "share/applications/mimeinfo.cache", "share/applications/other.desktop"}));
  const std::string cache = read_file(apps + "/mimeinfo.cache");
  EXPECT_EQ(cache.find("quillora"), std::string::npos) << cache;
  EXPECT_NE(cache.find("text/plain=other.desktop;"), std::string::npos) << cache;
}
