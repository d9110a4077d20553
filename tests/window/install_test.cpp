// The installed copy: `cmake --install` into a temporary prefix, the desktop
// entry as the desktop tools see it and as a launcher starts it, the
// installed program counted as installed, then its uninstall script, after
// which the prefix holds what it held before, also after a second install.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "support/harness.h"
#include "updater/installed_copy.h"
#include "x_session.h"

using testing_support::read_file;
using testing_support::TempDir;

namespace {


bool executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Runs a command to its end; "" when it exited with 0, else what it said.
std::string run(const TempDir& dir, const std::vector<std::string>& argv) {
  xtest::Child child(argv, {}, dir.file("run.out"), dir.file("run.err"));
  const std::optional<int> code = child.wait(xtest::kPatience);
  if (code == 0) return "";
  return argv[0] + " " + (code ? "exited with " + std::to_string(*code) : std::string("did not end")) + ": " +
         read_file(dir.file("run.err"));
}

std::string install(const TempDir& dir, const std::string& prefix) {
  return run(dir, {CMAKE_COMMAND, "--install", QUILLORA_BUILD_DIR, "--prefix", prefix});
}

// Everything under a folder: each path, relative, with a file's contents.
std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> found;
  if (!std::filesystem::exists(root)) return found;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = item.path().lexically_relative(root).string();
    found[path] = item.is_directory() ? "(folder)" : read_file(item.path().string());
  }
  return found;
}

// The Exec line of a desktop entry, as written.
std::string exec_line(const std::string& entry) {
  const std::string text = read_file(entry);
  const std::size_t at = text.find("\nExec=");
  if (at == std::string::npos) return "";
  return text.substr(at + 6, text.find('\n', at + 1) - at - 6);
}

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

TEST(InstalledCopy, InstallLaunchUninstall) {
  // A prefix whose path needs quoting in a desktop entry.
  TempDir dir;
  const std::string prefix = dir.file("my prefix $1");
  ASSERT_EQ(install(dir, prefix), "");
  const std::string entry = prefix + "/share/applications/quillora.desktop";
  EXPECT_TRUE(executable(prefix + "/bin/quillora"));
  EXPECT_TRUE(executable(prefix + "/bin/uninstall-quillora"));
  EXPECT_TRUE(std::filesystem::is_regular_file(prefix + "/share/icons/hicolor/256x256/apps/quillora.png"));
  ASSERT_TRUE(std::filesystem::is_regular_file(entry));

  // The entry as the desktop sees it: valid, opening PDF files, and starting
  // the installed executable by its full path, quoted.
  {
    xtest::Child validate({"desktop-file-validate", entry}, {}, dir.file("validate.out"), dir.file("validate.out"));
    EXPECT_EQ(validate.wait(xtest::kPatience), 0);
    EXPECT_EQ(read_file(dir.file("validate.out")), "");
  }
  const std::string text = read_file(entry);
  for (const char* line : {"MimeType=application/pdf;\n", "Icon=quillora\n", "Comment=PDF reader for Linux\n",
                           "Comment[id]=Pembaca PDF untuk Linux\n", "Name[id]=Quillora\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // Quoted, "$" escaped for the quotes and that backslash for the string.
  EXPECT_EQ(exec_line(entry), "\"" + dir.path() + "/my prefix \\\\$1/bin/quillora\" %F");
  // update-desktop-database is in the test set: the install refreshed the cache.
  EXPECT_NE(read_file(prefix + "/share/applications/mimeinfo.cache").find("application/pdf=quillora.desktop;"),
            std::string::npos);

  // A desktop launcher starts the installed program from the entry, with the
  // prefix's bin folder off PATH; the program counts as installed.
  {
    xtest::XServer x;
    xtest::ProgramEnv env = xtest::program_env(dir, x.display());
    xtest::Child launcher({"gio", "launch", entry}, env, dir.file("launch.out"), dir.file("launch.err"));
    EXPECT_EQ(launcher.wait(xtest::kPatience), 0) << read_file(dir.file("launch.err"));
    const std::string window = xtest::wait_for_window(x.display());
    ASSERT_FALSE(window.empty()) << read_file(dir.file("launch.err"));
    xtest::Screen screen = xtest::wait_for_screen(x.display(), window, start_page);
    EXPECT_TRUE(screen) << screen.problem;
    EXPECT_EQ(xtest::window_title(x.display(), window), "Quillora");
    const xtest::Output pid_text = xtest::run_tool({"xdotool", "getwindowpid", window}, x.display());
    const pid_t pid = static_cast<pid_t>(std::atoi(pid_text.out.c_str()));
    ASSERT_GT(pid, 0) << pid_text.out;
    const std::string running = exe_of(pid);
    EXPECT_EQ(running, std::filesystem::canonical(prefix + "/bin/quillora").string());
    EXPECT_TRUE(folder_marks_installed_copy(std::filesystem::path(running).parent_path().string()));
    // Not this test's child: ended by its id, and gone once /proc says so.
    kill(pid, SIGTERM);
    EXPECT_TRUE(xtest::poll_until([&] {
      const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
      return stat.empty() || stat.find(") Z ") != std::string::npos;
    }));
  }
  // The build tree's copy is a portable one.
  EXPECT_FALSE(folder_marks_installed_copy(std::filesystem::path(QUILLORA_EXECUTABLE).parent_path().string()));

  ASSERT_EQ(run(dir, {prefix + "/bin/uninstall-quillora"}), "");
  EXPECT_EQ(tree(prefix), (std::map<std::string, std::string>{}));
}

TEST(InstalledCopy, UninstallAfterTwoInstallsRestoresThePrefix) {
  // What other programs put into the prefix first; the icon theme's caches
  // are written by their own tool.
  const std::string other_entry = "[Desktop Entry]\nType=Application\nName=Other\nExec=other %F\nMimeType=text/plain;\n";
  const std::string theme_index =
      "[Icon Theme]\nName=Hicolor\nComment=Fallback\nDirectories=48x48/apps,256x256/apps\n\n[48x48/apps]\nSize=48\nContext=Applications\n"
      "Type=Threshold\n\n[256x256/apps]\nSize=256\nContext=Applications\nType=Threshold\n";
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> caches;  // the cache tools run over these folders first
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"other programs", {{"bin/other", "#!/bin/sh\n"}, {"share/applications/other.desktop", other_entry}}, {}},
      {"a desktop cache", {{"share/applications/other.desktop", other_entry}}, {"share/applications"}},
      {"an icon theme", {{"share/icons/hicolor/index.theme", theme_index}}, {}},
      {"an icon theme with its cache",
       {{"share/icons/hicolor/index.theme", theme_index}, {"share/icons/hicolor/48x48/apps/other.png", "png"}},
       {"share/icons/hicolor"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string prefix = dir.file("prefix");
    std::filesystem::create_directories(prefix);
    for (const auto& [path, content] : c.files) {
      std::filesystem::create_directories(std::filesystem::path(prefix + "/" + path).parent_path());
      testing_support::write_file(prefix + "/" + path, content);
    }
    for (const std::string& folder : c.caches) {
      const bool icons = folder.ends_with("hicolor");
      ASSERT_EQ(run(dir, icons ? std::vector<std::string>{"gtk-update-icon-cache", "-q", "-f", prefix + "/" + folder}
                               : std::vector<std::string>{"update-desktop-database", "-q", prefix + "/" + folder}),
                "");
    }
    const std::map<std::string, std::string> before = tree(prefix);

    ASSERT_EQ(install(dir, prefix), "");
    ASSERT_EQ(install(dir, prefix), "");  // an update over the same copy
    const std::map<std::string, std::string> installed = tree(prefix);
    EXPECT_NE(installed.at("share/applications/mimeinfo.cache").find("application/pdf=quillora.desktop;"),
              std::string::npos);
    if (c.files.contains("share/icons/hicolor/index.theme")) {
      // The theme's cache names the icon while the copy is installed.
      EXPECT_NE(installed.at("share/icons/hicolor/icon-theme.cache").find("quillora"), std::string::npos);
    }

    ASSERT_EQ(run(dir, {prefix + "/bin/uninstall-quillora"}), "");
    EXPECT_EQ(tree(prefix), before);
  }

  // A program installed after this one put its types into the desktop cache
  // the first install made: the uninstall refreshes that cache for it.
  TempDir dir;
  const std::string prefix = dir.file("prefix");
  std::filesystem::create_directories(prefix);
  ASSERT_EQ(install(dir, prefix), "");
  const std::string apps = prefix + "/share/applications";
  testing_support::write_file(apps + "/later.desktop",
                              "[Desktop Entry]\nType=Application\nName=Later\nExec=later %F\nMimeType=text/x-later;\n");
  std::filesystem::last_write_time(
      apps + "/later.desktop",
      std::filesystem::last_write_time(prefix + "/bin/uninstall-quillora") + std::chrono::seconds(10));
  ASSERT_EQ(run(dir, {"update-desktop-database", "-q", apps}), "");
  ASSERT_EQ(run(dir, {prefix + "/bin/uninstall-quillora"}), "");
  const std::string cache = testing_support::read_file(apps + "/mimeinfo.cache");
  EXPECT_NE(cache.find("text/x-later=later.desktop;"), std::string::npos) << cache;
  EXPECT_EQ(cache.find("quillora"), std::string::npos) << cache;
}
