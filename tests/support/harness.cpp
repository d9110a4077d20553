#include "support/harness.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/quillora-test-XXXXXX";
  char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream out;
  out << file.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

Worker::Worker() : local("LOCALAPPDATA", dir.file("local")) {
  auto started = start_engine_worker([counter = repaints] { ++*counter; });
  if (!started) std::abort();
  client = std::move(*started);
}

Worker::~Worker() {
  // Closing the command channel ends the worker; wait for it so that the
  // next test in this process finds the engine free.
  client.commands.close();
  while (client.replies.recv_timeout(std::chrono::seconds(30)).value) {
  }
}

std::optional<EngineReply> Worker::next(std::chrono::milliseconds timeout) {
  return client.replies.recv_timeout(timeout).value;
}

bool Worker::repainted(int count, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (*repaints < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool Worker::quiet_for(std::chrono::milliseconds window) { return !next(window).has_value(); }

reply::Opened Worker::open(DocId doc, const std::string& path, std::optional<std::string> password) {
  send(cmd::Open{doc, std::move(password), path});
  return expect<reply::Opened>();
}

}  // namespace testing_support
