/*
 * Puts a script named xdg-open first on PATH, opens an address and reads back what the script saw:
 * its argument, process id, session id and standard input. The script writes under a temporary
 * name and renames it, so the report is complete as soon as it exists. The test then waits for
 * that process to be gone.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/browser.h"
#include "support/harness.h"

using namespace testing_support;


// A stand-in xdg-open on PATH reports how it was started.
TEST(Browser, StartsDetachedAndIsReaped) {
  TempDir dir;
  const std::string report = dir.file("report");
  const std::string script = dir.file("xdg-open");
  write_file(script, "#!/bin/sh\n"
                     "sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
                     "stdin=$(readlink /proc/$$/fd/0)\n"
                     "printf '%s\\n%s\\n%s\\n%s\\n' \"$1\" \"$$\" \"$sid\" \"$stdin\" > " + report + ".tmp\n"
                     "mv " + report + ".tmp " + report + "\n");
  ::chmod(script.c_str(), 0755);
  ScopedEnv path("PATH", dir.path() + ":/usr/bin:/bin");

  // A shell would break this address at the & and the space, so the exact match below shows that
  // it arrives as one argument.
  open_in_browser("https://quillora.example/?a=1&b=two words");
  ASSERT_TRUE(poll_until([&] { return std::filesystem::exists(report); }));
  std::istringstream lines(read_file(report));
  std::string address, pid, sid, stdin_target;
  std::getline(lines, address);
  std::getline(lines, pid);
  std::getline(lines, sid);
  std::getline(lines, stdin_target);
  EXPECT_EQ(address, "https://quillora.example/?a=1&b=two words");
  EXPECT_EQ(sid, pid);  // the leader of its own session
  EXPECT_NE(std::stoi(sid), ::getsid(0));
  EXPECT_EQ(stdin_target, "/dev/null");
  // Once it ends nothing is left behind, not even a zombie.
  const pid_t child = std::stoi(pid);
  EXPECT_TRUE(poll_until([&] { return ::kill(child, 0) != 0 && errno == ESRCH; }));
}
