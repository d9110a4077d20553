/*
 * Starts a private X server, runs helper programs against a deadline, and turns a window's
 * contents into raw RGB pixels for tests. The constructor forks the server and blocks until it
 * reports a display number through a pipe; the destructor terminates and reaps it. Captures go
 * through run_program, which collects the helper's output in a temporary file that is then parsed
 * as a PPM. Both kinds of child process end in wait_or_kill, so neither can hang a test
 * indefinitely.
 */
#include "xvfb.h"

#include <SDL_syswm.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace window_testing {

namespace {

// Waits for the child up to the deadline; kills it (by pid) when it overstays.
int wait_or_kill(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  while (true) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    // A child ended by a signal has no exit status and is reported as -1, like a timeout.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait ends soon and reaps the child rather than
      // leaving a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The pointers borrow the strings' storage, so argv must outlive the result and stay unmodified.
// The trailing null is the terminator the exec family requires.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

Xvfb::Xvfb(int width, int height) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = std::strerror(errno);
    return;
  }
  // Xvfb writes the display number it chose to this descriptor.
  int child_fd = fcntl(fds[1], F_DUPFD, 10);  // a copy without close-on-exec
  std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(child_fd), "-nolisten", "tcp",
                                   "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24"};
  auto args = c_argv(argv);
  // fork rather than posix_spawn: the server must also go when this test
  // process dies before its destructor runs.
  pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died between fork and prctl, no death signal would come; a changed parent pid
    // reveals that case.
    if (getppid() != parent) _exit(127);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    execvp("Xvfb", args.data());
    _exit(127);
  }
  int err = pid_ < 0 ? errno : 0;
  // Both write ends must be closed here, or read would never see end of file when the server exits
  // early.
  close(child_fd);
  close(fds[1]);
  if (err != 0) {
    pid_ = -1;
    close(fds[0]);
    error_ = std::string("cannot start Xvfb: ") + std::strerror(err);
    return;
  }
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // The number may arrive in pieces, so only the newline marks it complete. Polling in 100 ms
  // slices lets the 15-second deadline be rechecked.
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, std::size_t(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb did not report a display number";
    // pid_ stays set, so running() is false but the destructor still stops the child.
    return;
  }
  // A report of "99\n" becomes ":99".
  display_ = ":" + number.substr(0, number.find('\n'));
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  wait_or_kill(pid_, std::chrono::steady_clock::now() + std::chrono::seconds(5));
}

int run_program(const std::vector<std::string>& argv, std::chrono::milliseconds timeout, std::string* output) {
  char path[] = "/tmp/quillora-run-XXXXXX";
  int out_fd = mkstemp(path);
  if (out_fd < 0) return -1;
  // The unlinked file lives on until its last descriptor closes, so no exit path has to delete it.
  unlink(path);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto args = c_argv(argv);
  pid_t pid = -1;
  int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    close(out_fd);
    return -1;
  }
  // Output goes to a file, not a pipe, so the child cannot block on a full pipe while nobody reads
  // during this wait.
  int status = wait_or_kill(pid, std::chrono::steady_clock::now() + timeout);
  if (output) {
    output->clear();
    // The child's descriptor shares this file offset, which its writes have moved to the end.
    lseek(out_fd, 0, SEEK_SET);
    char buf[65536];
    ssize_t n;
    while ((n = read(out_fd, buf, sizeof buf)) > 0) output->append(buf, std::size_t(n));
  }
  close(out_fd);
  return status;
}

Screenshot capture_window(const std::string& display, unsigned long window_id) {
  Screenshot shot;
  std::string ppm;
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", window_id);
  int status = run_program({"import", "-display", display, "-window", id, "-depth", "8", "ppm:-"}, std::chrono::seconds(20), &ppm);
  if (status != 0) return shot;
  // "P6" <width> <height> <maxval> and one white-space byte, then the pixels.
  std::istringstream in(ppm);
  std::string magic;
  int maxval = 0;
  in >> magic >> shot.width >> shot.height >> maxval;
  if (magic != "P6" || maxval != 255 || shot.width <= 0 || shot.height <= 0) return Screenshot{};
  // For the header "P6\n640 480\n255\n", tellg gives 14, just past the maxval, so pixels start at
  // 15 and take 640 * 480 * 3 = 921600 bytes.
  std::size_t start = std::size_t(in.tellg()) + 1;
  std::size_t bytes = std::size_t(shot.width) * shot.height * 3;
  if (ppm.size() < start + bytes) return Screenshot{};
  shot.rgb.assign(ppm.begin() + long(start), ppm.begin() + long(start + bytes));
  return shot;
}

unsigned long x11_window_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version to know the struct layout, so it must be set before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  // The second statm field counts pages: 2500 pages of 4096 bytes give 10240000.
  return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace window_testing
