// The end of the program while the engine worker is deep inside PDFium.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/harness.h"
#include "support/pdf_writer.h"
#include "x_session.h"

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

xtest::ProgramEnv program_env(const TempDir& dir, const std::string& display) {
  return xtest::program_env(dir, display);
}

std::string content_stream(const std::string& content) {
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// One page that takes PDFium minutes to draw: twenty thousand half-transparent
// fills of the whole page, each blended over the last. Opening it is quick.
std::string slow_render(const std::string& path) {
  std::string content = "/Half gs\n";
  for (int i = 0; i < 20'000; ++i) content += i % 2 ? "1 0 0 rg 0 0 612 792 re f\n" : "0 0 1 rg 0 0 612 792 re f\n";
  testing_support::write_file(
      path, testpdf::build_objects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                                    content_stream(content),
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /ExtGState "
                                    "<< /Half << /ca 0.5 >> >> >> /Contents 3 0 R >>"}));
  return path;
}

// Five thousand pages sharing one content stream of two thousand paths:
// opening loads every page, so the worker spends its time in a stream of
// short PDFium calls rather than inside one.
std::string slow_open(const std::string& path) {
  std::string content;
  for (int i = 0; i < 2'000; ++i) content += std::to_string(i % 600) + " 10 5 5 re f\n";
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", content_stream(content)};
  std::string kids;
  for (int i = 0; i < 5'000; ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /Contents 3 0 R >>");
    kids += std::to_string(objects.size()) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 5000 /MediaBox [0 0 612 792] >>";
  testing_support::write_file(path, testpdf::build_objects(objects));
  return path;
}

// The id of the process's thread with that name, or -1.
pid_t thread_named(pid_t pid, const std::string& name) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return -1;
  pid_t found = -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string comm = read_file(tasks + "/" + entry->d_name + "/comm");
    if (comm == name + "\n") found = std::stoi(entry->d_name);
  }
  closedir(dir);
  return found;
}

// Processor time the thread has used, in clock ticks; -1 when it is gone.
long thread_ticks(pid_t pid, pid_t tid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields 3 … 13 come before utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i) fields >> field;
  fields >> utime >> stime;
  return fields ? utime + stime : -1;
}

}  // namespace

// Closing the window ends the program at once with code 0, whatever the
// worker is doing in PDFium at that moment, and the last frame's writes of
// the per-user files are whole.
namespace {
// What keeps the worker busy: a name for the test and the document's writer.
struct Busy {
  const char* name;
  std::string (*write)(const std::string& path);
};
void PrintTo(const Busy& busy, std::ostream* out) { *out << busy.name; }
}  // namespace

class ProgramExit : public ::testing::TestWithParam<Busy> {};
INSTANTIATE_TEST_SUITE_P(Worker, ProgramExit,
                         ::testing::Values(Busy{"InALongRender", &slow_render}, Busy{"InALongOpen", &slow_open}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ProgramExit, ClosingTheWindowEndsAtOnceWithZero) {
  xtest::XServer x;
  TempDir dir;
  const std::string pdf = GetParam().write(dir.file("slow.pdf"));
  xtest::Child quillora({QUILLORA_EXECUTABLE, pdf}, program_env(dir, x.display()), dir.file("out"), dir.file("err"));
  const std::string window = xtest::wait_for_window(x.display());
  ASSERT_FALSE(window.empty()) << read_file(dir.file("err"));
  // The tab, and with it the title, comes with the Open command.
  ASSERT_EQ(xtest::wait_for_title(x.display(), window, "slow.pdf — Quillora", 30s), "slow.pdf — Quillora");

  // The worker is busy in PDFium once its thread has used another second of
  // processor time: either document keeps it busy far longer than that.
  const pid_t worker = thread_named(quillora.pid(), "pdfium");
  ASSERT_GT(worker, 0);
  const long start = thread_ticks(quillora.pid(), worker);
  const long second = sysconf(_SC_CLK_TCK);
  xtest::poll_until([&] { return thread_ticks(quillora.pid(), worker) >= start + second; });
  ASSERT_GE(thread_ticks(quillora.pid(), worker), start + second) << "the worker never got busy";

  ASSERT_TRUE(xtest::request_close(x.display(), window));
  // The worker has much longer to go; the program must not wait for it.
  EXPECT_EQ(quillora.wait(20s), 0) << read_file(dir.file("err"));
  EXPECT_EQ(read_file(dir.file("err")), "");

  const std::string recent = read_file(dir.file("settings") + "/Quillora/terakhir.json");
  EXPECT_NE(recent.find("slow.pdf"), std::string::npos) << recent;
}
