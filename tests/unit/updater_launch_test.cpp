// Starting the verified installer: a real executable that records its
// arguments, files that cannot be executed, and an exec refused by a system
// policy (a seccomp filter that answers exec with EPERM, as an
// application-control policy does).
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstddef>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "support/exec_refusal.h"
#include "support/harness.h"
#include "text.h"
#include "updater/installer_launch.h"

using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

using testing_support::write_argument_recorder;

// The recorder runs on its own: wait for its file, not for a time.
std::optional<std::string> wait_for_file(const std::string& path) {
  if (!testing_support::poll_until([&] { return std::filesystem::exists(path); }, std::chrono::seconds(30)))
    return std::nullopt;
  return testing_support::read_file(path);
}

std::string marker(const TempDir& dir) { return dir.file("local/Quillora/pembaruan-diblokir.txt"); }

}  // namespace

TEST(UpdaterLaunch, StartsTheInstallerWithItsSevenArguments) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  for (Language language : {Language::English, Language::Indonesian}) {
    set_language(language);
    std::filesystem::remove(dir.file("args"));
    const InstallerLaunch launched = launch_installer("2.0", write_argument_recorder(dir, "quillora-setup-2.0.exe"));
    EXPECT_EQ(launched.outcome, InstallerLaunch::Outcome::Started) << launched.error;
    const std::optional<std::string> args = wait_for_file(dir.file("args"));
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, std::string("/SILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/CLOSEAPPLICATIONS\n/ALLUSERS\n/RELAUNCH=1\n") +
                         (language == Language::English ? "/LANG=en\n" : "/LANG=id\n"));
  }
  set_language(Language::English);
  EXPECT_FALSE(std::filesystem::exists(marker(dir)));
}

TEST(UpdaterLaunch, InstallersThatCannotStart) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  testing_support::write_file(dir.file("not-executable.exe"), "#!/bin/sh\n");
  ::chmod(dir.file("not-executable.exe").c_str(), 0600);
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {dir.file("deleted.exe"), "starting the installer: No such file or directory"},
      {dir.file("not-executable.exe"), "starting the installer: Permission denied"},
  };
  for (const Case& c : cases) {
    const InstallerLaunch launched = launch_installer("2.0", c.path);
    EXPECT_EQ(launched.outcome, InstallerLaunch::Outcome::Failed) << c.path;
    EXPECT_EQ(launched.error, c.error);
  }
  set_language(Language::Indonesian);
  EXPECT_TRUE(launch_installer("2.0", dir.file("deleted.exe")).error.starts_with("menjalankan pemasang: "));
  set_language(Language::English);
  // Only an application-control refusal writes the marker.
  EXPECT_FALSE(std::filesystem::exists(marker(dir)));
}

TEST(UpdaterLaunch, NoexecMountIsAnOrdinaryFailure) {
  // A noexec file system refuses exec with EACCES: that is no application
  // control, so the installer stays on offer.
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  std::filesystem::create_directory(dir.file("mnt"));
  if (::mount("quillora-test", dir.file("mnt").c_str(), "tmpfs", MS_NOEXEC, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a noexec tmpfs here: " << std::strerror(errno);
  }
  const std::string path = dir.file("mnt/quillora-setup-2.0.exe");
  testing_support::write_file(path, "#!/bin/sh\n");
  ::chmod(path.c_str(), 0700);
  const InstallerLaunch launched = launch_installer("2.0", path);
  ::umount2(dir.file("mnt").c_str(), MNT_DETACH);
  EXPECT_EQ(launched.outcome, InstallerLaunch::Outcome::Failed);
  EXPECT_EQ(launched.error, "starting the installer: Permission denied");
  EXPECT_FALSE(std::filesystem::exists(marker(dir)));
}

TEST(UpdaterLaunch, ApplicationControlRefusalWritesTheMarker) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the seccomp filter here is written for x86-64";
#else
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  const std::string installer = write_argument_recorder(dir, "quillora-setup-2.0.exe");
  // In a child of its own, since a seccomp filter cannot be taken back.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!testing_support::refuse_exec_with_eperm()) ::_exit(10);
    const InstallerLaunch launched = launch_installer("2.0", installer);
    ::_exit(static_cast<int>(launched.outcome));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "seccomp filters are not allowed here";
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(InstallerLaunch::Outcome::Blocked));
  EXPECT_EQ(testing_support::read_file(marker(dir)), "2.0");
  EXPECT_FALSE(std::filesystem::exists(dir.file("args")));  // the installer never ran
#endif
}
