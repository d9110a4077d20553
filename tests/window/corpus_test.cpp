// Every PDF of the folder QUILLORA_PDF_CORPUS names goes through the real
// engine worker and the program's real window, each file within a time bound
// of its own; one line per file, then the totals. Without the variable the
// test is skipped. A passwords.tsv beside the files (name, tab, password)
// opens the locked ones.
//
// The worker's steps run in a child process of their own, so a file that
// hangs the engine is cut off at its bound and the next file finds the
// engine free.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <map>

#include "support/harness.h"
#include "x_session.h"

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempDir;
using Clock = std::chrono::steady_clock;

namespace {

// Each file's bound: the worker's steps, then the window's.
constexpr auto kWorkerBound = 120s;
constexpr auto kWindowBound = 120s;

std::map<std::string, std::string> read_passwords(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  std::ifstream file(folder / "passwords.tsv");
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto tab = line.find('\t');
    if (tab != std::string::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return out;
}

std::chrono::milliseconds left(Clock::time_point end) {
  return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
}

// The next reply of kind R; a failure reply or the bound is why the step failed.
template <class R>
std::expected<R, std::string> await(testing_support::Worker& worker, Clock::time_point end, const std::string& step) {
  for (;;) {
    std::optional<EngineReply> reply = worker.next(left(end));
    if (!reply) return std::unexpected(step + ": no reply in time");
    if (auto* wanted = std::get_if<R>(&*reply)) return std::move(*wanted);
    if (auto* failed = std::get_if<reply::OpenFailed>(&*reply)) return std::unexpected(step + ": " + failed->message);
    if (std::holds_alternative<reply::NeedPassword>(*reply)) return std::unexpected(step + ": asks for a password");
    if (auto* failed = std::get_if<reply::EngineFailed>(&*reply)) return std::unexpected(step + ": " + failed->message);
  }
}

// A word of the text to search for: the first run of three or more letters.
std::string word_of(const std::string& text) {
  std::string word;
  for (char c : text) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += c;
    } else {
      if (word.size() >= 3) return word;
      word.clear();
    }
  }
  return word.size() >= 3 ? word : std::string();
}

#define STEP(var, R, step, ...)                                   \
  worker.send(__VA_ARGS__);                                       \
  auto var = await<R>(worker, end, step);                         \
  if (!var) return var.error();

// "" when the file passes the worker's steps, else what went wrong; `pages`
// gets the page count.
std::string through_worker(const std::string& path, const std::optional<std::string>& password,
                           const std::string& copy, std::size_t& pages) {
  const Clock::time_point end = Clock::now() + kWorkerBound;
  testing_support::Worker worker;
  STEP(opened, reply::Opened, "open", cmd::Open{1, password, path});
  pages = opened->page_sizes.size();
  if (pages == 0) return "open: no pages";
  const auto last = static_cast<std::uint16_t>(pages - 1);
  for (std::uint16_t page : {std::uint16_t{0}, last}) {
    const std::string step = "render of page " + std::to_string(page + 1);
    STEP(rendered, reply::Rendered, step, cmd::RenderPage{RenderKind::Page, page, 0, 400, 1, page + 1u});
    if (rendered->width != 400 || rendered->height == 0 ||
        rendered->rgba.size() != std::size_t{rendered->width} * rendered->height * 4)
      return step + ": an image of " + std::to_string(rendered->width) + " x " + std::to_string(rendered->height);
  }
  STEP(text, reply::PageText, "page text", cmd::PageText{0, 1});
  if (const std::string word = word_of(text->text); !word.empty()) {
    STEP(found, reply::SearchResults, "search", cmd::Search{false, 1, word});
    if (found->hits.empty()) return "search: \"" + word + "\", a word of the first page, not found";
  }
  STEP(marks, reply::AllMarks, "marks", cmd::ListAllMarks{1});
  STEP(fields, reply::FormFields, "form fields", cmd::ListFormFields{0, 1});
  STEP(saved, reply::Saved, "save a copy", cmd::Save{false, 1, copy});
  if (saved->error) return "save a copy: " + *saved->error;
  STEP(reopened, reply::Opened, "reopen the copy", cmd::Open{2, password, copy});
  if (reopened->page_sizes.size() != pages)
    return "reopen the copy: " + std::to_string(reopened->page_sizes.size()) + " pages";
  return "";
}

#undef STEP

// Runs the worker's steps in a child process, cut off at the bound.
std::string worker_in_child(const std::string& path, const std::optional<std::string>& password,
                            const TempDir& dir, std::size_t& pages) {
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, should it be killed
    ::close(out[0]);
    // The worker's own folders go inside the parent's, which outlives a kill.
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    std::size_t count = 0;
    std::string result = through_worker(path, password, dir.file("copy.pdf"), count);
    result = std::to_string(count) + "\n" + result;
    (void)!::write(out[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string answer;
  const Clock::time_point end = Clock::now() + kWorkerBound + 10s;
  bool ended = false;
  while (!ended) {
    pollfd fd{out[0], POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left(end).count())) <= 0) break;
    char buffer[4096];
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got <= 0) ended = true;
    else answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!ended) return "the worker's steps did not end in time";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the worker's process ended by signal " + std::to_string(WTERMSIG(status));
  const auto newline = answer.find('\n');
  if (newline == std::string::npos) return "the worker's process gave no answer";
  pages = std::stoul(answer.substr(0, newline));
  return answer.substr(newline + 1);
}

// The password prompt's title bar: the top-most window's highlight.
bool prompt_shown(const RgbaPixels& shot) {
  int longest = 0;
  for (int y = 0; y < shot.height; ++y) {
    int run = 0;
    for (int x = 0; x < shot.width; ++x) {
      const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
      run = std::abs(p[0] - 228) <= 2 && std::abs(p[1] - 239) <= 2 && std::abs(p[2] - 250) <= 2 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest > 120;
}

// The program opens the file from its command line, draws its first page
// (the start-up profile's own line says when) and closes normally.
std::string through_window(const std::string& display, const std::string& path,
                           const std::optional<std::string>& password, const TempDir& dir) {
  const Clock::time_point end = Clock::now() + kWindowBound;
  xtest::ProgramEnv env = xtest::program_env(dir, display);
  env["QUILLORA_PROFILE"] = "1";
  xtest::Child program({QUILLORA_EXECUTABLE, path}, env, dir.file("out"), dir.file("err"));
  if (password) {
    const std::string window = xtest::wait_for_window(display, "quillora", left(end));
    if (window.empty()) return "window: none appeared";
    const xtest::Screen asked = xtest::wait_for_screen(
        display, window, [](const RgbaPixels& shot) { return prompt_shown(shot) ? "" : "no password prompt yet"; },
        left(end));
    if (!asked) return "window: " + asked.problem;
    xtest::run_tool({"xdotool", "windowfocus", "--sync", window}, display, 20s);
    xtest::run_tool({"xdotool", "type", "--delay", "30", *password}, display, 20s);
    xtest::run_tool({"xdotool", "key", "Return"}, display, 20s);
  }
  const bool drawn = xtest::poll_until(
      [&] { return read_file(dir.file("err")).find("first frame with the page drawn") != std::string::npos; },
      left(end));
  if (!drawn) return "window: the first page was not drawn in time\n" + read_file(dir.file("err"));
  ::kill(program.pid(), SIGTERM);  // the window manager's close
  const std::optional<int> code = program.wait(std::max(left(end), 1000ms));
  if (code != 0) return code ? "window: exit code " + std::to_string(*code) : "window: did not close in time";
  return "";
}

}  // namespace

TEST(Corpus, EveryFileOpensReadsSavesAndShowsInTheWindow) {
  const char* folder = std::getenv("QUILLORA_PDF_CORPUS");
  if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "QUILLORA_PDF_CORPUS names no folder";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string extension = entry.path().extension();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (entry.is_regular_file() && extension == ".pdf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no PDF in " << folder;
  const auto passwords = read_passwords(folder);

  xtest::XServer x;
  int passed = 0, failed = 0;
  for (const auto& file : files) {
    const Clock::time_point start = Clock::now();
    std::optional<std::string> password;
    if (auto found = passwords.find(file.filename()); found != passwords.end()) password = found->second;
    TempDir dir;
    std::size_t pages = 0;
    std::string problem = worker_in_child(file, password, dir, pages);
    if (problem.empty()) problem = through_window(x.display(), file, password, dir);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (problem.empty()) {
      ++passed;
      std::printf("PASS %s: %zu pages, %.1f s\n", file.filename().c_str(), pages, seconds);
    } else {
      ++failed;
      std::printf("FAIL %s: %s (%.1f s)\n", file.filename().c_str(), problem.c_str(), seconds);
    }
    std::fflush(stdout);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  EXPECT_EQ(failed, 0);
}
