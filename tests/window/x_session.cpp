/*
 * Starts child processes with fork and exec, then judges an X display by running command-line
 * tools against it. Child and XServer share the helpers stop and wait_for, which keep a reaped
 * flag so that a pid is signalled only before it has been collected. The window helpers go through
 * run_tool, which captures a tool's standard output in a temporary file, and repeat their question
 * through poll_until until it holds or time runs out. Screen checks build on screenshot and
 * wait_for_screen. An XServer must outlive the calls that use its display string, since its
 * destructor stops the server.
 */
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace xtest {
namespace {

// In a fresh child: it goes too when the test process dies before its
// destructors run (a crash, a timeout's SIGKILL).
void die_with_parent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // PR_SET_PDEATHSIG covers only a parent that dies after the call. If it died between fork and
  // prctl, the child already has another parent, so the pid taken before the fork no longer
  // matches and the child leaves at once.
  if (getppid() != parent) _exit(127);
}

// The pointers in args borrow the strings of argv, which stay alive until execvp replaces the
// process. execvp returns only on failure. _exit then skips the exit handlers and stdio buffers
// copied from the parent, which sees exit code 127.
[[noreturn]] void exec_child(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// An empty result means either still running or ended by a signal; the reaped flag tells the two
// apart. Once it is set, later calls answer from the stored status, because a pid can be collected
// only once.
std::optional<int> wait_for(pid_t pid, std::chrono::milliseconds timeout, bool& reaped, int& status) {
  if (reaped) return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      reaped = true;
      return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

void stop(pid_t pid, bool& reaped, int& status) {
  if (pid <= 0 || reaped) return;
  kill(pid, SIGTERM);
  // A child that SIGTERM ended has no exit code, so the result alone looks like a timeout. Without
  // the check of reaped, the code would go on to signal a pid the system may have given to another
  // process.
  if (wait_for(pid, std::chrono::seconds(2), reaped, status) || reaped) return;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  reaped = true;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env,
             const std::string& out_path, const std::string& err_path) {
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    die_with_parent(parent);
    // This runs after the fork, so the test process keeps its own environment. A name with no
    // value is removed, and a name not in the map is inherited.
    for (const auto& [name, value] : env) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    exec_child(argv);
  }
}

Child::~Child() { stop(pid_, reaped_, status_); }

std::optional<int> Child::wait(std::chrono::milliseconds timeout) { return wait_for(pid_, timeout, reaped_, status_); }

void Child::terminate() { stop(pid_, reaped_, status_); }

XServer::XServer() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    die_with_parent(parent);
    close(fds[0]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    exec_child({"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
  }
  // The parent must drop its copy of the write end. Otherwise a server that exits early would
  // never cause end of file on the pipe, and the loop below would run until its deadline.
  close(fds[1]);
  std::string number;
  pollfd wait_fd{fds[0], POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < end) {
    if (poll(&wait_fd, 1, 100) <= 0) continue;
    char c = 0;
    // Reads byte by byte up to the newline: "99\n" gives number "99" and display ":99". End of
    // file also ends the loop, and with nothing read the server counts as not started.
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    // A constructor that throws gets no destructor call, so the server process has to be stopped
    // here.
    bool reaped = false;
    int status = 0;
    stop(pid_, reaped, status);
    throw std::runtime_error("Xvfb did not start");
  }
  display_ = ":" + number;
}

XServer::~XServer() {
  bool reaped = false;
  int status = 0;
  stop(pid_, reaped, status);
}

Output run_tool(const std::vector<std::string>& argv, const std::string& display, std::chrono::milliseconds timeout) {
  char out_path[] = "/tmp/quillora-tool-XXXXXX";
  int fd = mkstemp(out_path);
  close(fd);
  Output result;
  {
    // The inner scope ends the child before the file is read, so a tool that timed out is stopped
    // first. Its code is then empty, but what it had written is still returned.
    Child child(argv, {{"DISPLAY", display}}, out_path, "/dev/null");
    result.code = child.wait(timeout);
  }
  std::ifstream in(out_path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  result.out = text.str();
  unlink(out_path);
  return result;
}

bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // A look at the screen takes tens of milliseconds itself.
  return testing_support::poll_until(done, timeout, std::chrono::milliseconds(50));
}

std::string wait_for_window(const std::string& display, const std::string& class_name,
                            std::chrono::milliseconds timeout) {
  std::string window;
  poll_until(
      [&] {
        Output found = run_tool({"xdotool", "search", "--onlyvisible", "--classname", class_name}, display);
        if (found.code == 0 && !found.out.empty()) window = found.out.substr(0, found.out.find('\n'));
        return !window.empty();
      },
      timeout);
  return window;
}

std::string wait_for_window_of(const std::string& display, pid_t pid, std::chrono::milliseconds timeout) {
  std::string window;
  poll_until(
      [&] {
        Output found = run_tool(
            {"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--classname", "quillora"},
            display);
        // Only the first line is kept when several windows match. With no newline, find gives npos
        // and substr takes the whole text.
        if (found.code == 0 && !found.out.empty()) window = found.out.substr(0, found.out.find('\n'));
        return !window.empty();
      },
      timeout);
  return window;
}

bool request_close(const std::string& display, const std::string& window) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  // The id is the decimal text xdotool prints. std::stoul throws on an empty string, so check the
  // result of the window wait before passing it here.
  event.xclient.window = std::stoul(window);
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event) != 0;
  // Xlib buffers requests; XSync sends them and waits until the server has handled them. The
  // returned value speaks of the sending only, not of the program having closed its window.
  XSync(x, False);
  XCloseDisplay(x);
  return sent;
}

std::string window_title(const std::string& display, const std::string& window) {
  Output name = run_tool({"xdotool", "getwindowname", window}, display);
  return name.out.substr(0, name.out.find('\n'));
}

std::string wait_for_title(const std::string& display, const std::string& window, const std::string& expected,
                           std::chrono::milliseconds timeout) {
  std::string title;
  poll_until(
      [&] {
        title = window_title(display, window);
        return title == expected;
      },
      timeout);
  return title;
}

std::optional<RgbaPixels> screenshot(const std::string& display, const std::string& window) {
  Output shot = run_tool({"import", "-window", window, "png:-"}, display, kPatience);
  // An empty code, from a timeout or a signal, also compares unequal to 0, so it takes this path
  // too.
  if (shot.code != 0) return std::nullopt;
  return decode_png(reinterpret_cast<const unsigned char*>(shot.out.data()), shot.out.size());
}

Screen wait_for_screen(const std::string& display, const std::string& window, const ScreenCheck& check,
                       std::chrono::milliseconds timeout) {
  Screen result{std::nullopt, "no screenshot"};
  std::optional<RgbaPixels> previous;  // the last capture, when it passed
  poll_until(
      [&] {
        std::optional<RgbaPixels> shot = screenshot(display, window);
        if (!shot) {
          result.problem = "no screenshot";
          previous.reset();
          return false;
        }
        result.problem = painted(*shot);
        if (result.problem.empty()) result.problem = check(*shot);
        if (!result.problem.empty()) {
          previous.reset();
          return false;
        }
        // A frame can be drawn while the next one is still on its way: the
        // same image twice in a row is the settled one.
        if (previous && previous->rgba == shot->rgba && previous->width == shot->width) {
          result.shot = std::move(shot);
          return true;
        }
        result.problem = "the screen is still changing";
        previous = std::move(shot);
        return false;
      },
      timeout);
  return result;
}

std::string painted(const RgbaPixels& image) {
  if (image.width <= 0 || image.height <= 0) return "an empty screenshot";
  std::set<std::uint32_t> colours;
  const std::size_t pixels = image.rgba.size() / 4;
  // Looks at every seventh pixel and stops at the ninth distinct colour, which is enough to pass.
  // An image with exactly 8 sampled colours is still reported as not drawn. Alpha is ignored.
  for (std::size_t i = 0; i < pixels && colours.size() <= 8; i += 7) {
    const std::uint8_t* p = &image.rgba[i * 4];
    colours.insert((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
  }
  return colours.size() > 8 ? "" : "nothing drawn yet (" + std::to_string(colours.size()) + " colours)";
}

std::string start_page(const RgbaPixels& shot) {
  constexpr std::uint8_t kPanel[3] = {217, 221, 226};
  auto at = [&](int x, int y) { return &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4]; };
  auto distance = [](const std::uint8_t* a, const std::uint8_t* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
  };
  // Must come before the first pixel access, since at() checks no bounds. The smallest accepted
  // height is 100 + 60 + 20 = 180.
  if (shot.width < 20 || shot.height < kBarsAbove + kBarsBelow + 20)
    return "a screenshot of " + std::to_string(shot.width) + "x" + std::to_string(shot.height) + " px";
  if (distance(at(5, shot.height / 2), kPanel) > 6) return "no panel fill at the left edge";
  int lines = 0;
  bool in_line = false;
  for (int y = kBarsAbove; y < shot.height - kBarsBelow; ++y) {
    bool ink = false;
    for (int x = 0; x < shot.width && !ink; ++x) ink = distance(at(x, y), kPanel) > 60;
    // Counts the changes from a row without ink to a row with it. Ink on rows 300 to 315 and 340
    // to 350 gives two lines, however many rows each one covers.
    if (ink && !in_line) ++lines;
    in_line = ink;
  }
  return lines >= 2 ? "" : std::to_string(lines) + " lines of text";
}

bool close_side_panel(const std::string& display, const std::string& window) {
  constexpr std::uint8_t kPanel[3] = {217, 221, 226};
  // Whether the left edge at mid-height shows something other than the
  // central panel's fill while that fill shows further right on the row.
  auto panel_at_left = [&](const RgbaPixels& shot) {
    auto fill = [&](int x) {
      const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(shot.height / 2) * shot.width + x) * 4];
      return std::abs(p[0] - kPanel[0]) + std::abs(p[1] - kPanel[1]) + std::abs(p[2] - kPanel[2]) <= 6;
    };
    // The width test keeps the scan up to x = 399 inside the row. In a narrower window the first
    // wait below never passes, and the function returns false after its timeout.
    if (shot.width < 400 || fill(5)) return false;
    for (int x = 150; x < 400; ++x)
      if (fill(x)) return true;
    return false;
  };
  const Screen open = wait_for_screen(display, window, [&](const RgbaPixels& shot) {
    return panel_at_left(shot) ? std::string() : std::string("no side panel yet");
  });
  if (!open) return false;
  // The tool's result is not looked at; the second wait decides whether the key worked.
  run_tool({"xdotool", "key", "--window", window, "F4"}, display, std::chrono::seconds(20));
  return static_cast<bool>(wait_for_screen(display, window, [&](const RgbaPixels& shot) {
    return panel_at_left(shot) ? std::string("the side panel is still open") : std::string();
  }));
}

ProgramEnv program_env(const testing_support::TempDir& dir, std::optional<std::string> display, std::optional<std::string> renderer) {
  // Child unsets the names given as std::nullopt, so values from the developer's session do not
  // leak in. LC_ALL and LANGUAGE would otherwise take precedence over the LANG set here.
  return {{"DISPLAY", std::move(display)},   {"WAYLAND_DISPLAY", std::nullopt},
          {"APPDATA", dir.file("settings")}, {"LOCALAPPDATA", dir.file("local")},
          {"QUILLORA_NO_UPDATE", "1"},       {"LANG", "C.UTF-8"},
          {"LANGUAGE", std::nullopt},        {"LC_ALL", std::nullopt},
          {"GDK_SCALE", std::nullopt},       {"QUILLORA_RENDERER", std::move(renderer)}};
}

}  // namespace xtest
