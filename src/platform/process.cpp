/*
 * Launches a program through posix_spawn and hands its pid to a detached thread that only collects
 * its exit status. Spawn attributes and file actions are built first and released on the paths
 * where they exist, whether or not the spawn worked. The caller gets the spawn's error number,
 * never the program's exit code.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/session_bus.h"

int start_detached_process(const std::string& path, const std::vector<std::string>& arguments, ProgramLookup lookup) {
  posix_spawn_file_actions_t actions;
  if (int err = posix_spawn_file_actions_init(&actions); err != 0) return err;
  posix_spawnattr_t attributes;
  if (int err = posix_spawnattr_init(&attributes); err != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return err;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  sigset_t none;
  sigemptyset(&none);
  // An empty mask, because signals blocked in the calling thread would otherwise stay blocked in
  // the program.
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored SIGPIPE would survive the exec, so it is put back to its default.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // argv needs writable char pointers, so local copies are made; they must live until the spawn
  // returns.
  std::string program = path;
  std::vector<std::string> words = arguments;
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = child_environment();
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  // glibc reports a failed exec here.
  const int error = lookup == ProgramLookup::SearchPath
                        ? posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data())
                        : posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return error;
  // Reaped whenever it ends, so no zombie is left; nobody waits for it.
  std::thread([child] {
    int status = 0;
    // A signal can interrupt the wait; only that case is retried.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}
