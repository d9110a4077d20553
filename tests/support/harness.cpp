#include "support/harness.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "pdf/engine_image.h"
#include "pdf/engine_library.h"
#include "pdf/engine_worker.h"

namespace testing_support {

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/quillora-test-XXXXXX";
  char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) {
    // Said here: a test that ends in abort() reports nothing else.
    std::fprintf(stderr, "TempDir: cannot make %s: %s\n", pattern.c_str(), std::strerror(errno));
    std::abort();
  }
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

InlineWorker::InlineWorker() : local("LOCALAPPDATA", dir.file("local")) {
  auto [command_tx, command_rx] = make_channel<EngineCommand>();
  auto [reply_tx, reply_rx] = make_channel<EngineReply>();
  commands_ = std::move(command_tx);
  inbox_ = std::move(command_rx);
  replies_ = std::move(reply_rx);
  Result<PreparedLibrary> prepared = prepare_engine_library(engine_image());
  if (!prepared || !load_engine_library(*prepared)) std::abort();
  worker = std::make_unique<EngineWorker>(EngineWorker{{}, {}, std::move(reply_tx), nullptr, nullptr});
}

InlineWorker::~InlineWorker() {
  worker.reset();  // closes every document while the engine is still ours
  release_engine_library();
}

void InlineWorker::run_batch(std::vector<EngineCommand> commands) {
  for (EngineCommand& command : commands) commands_.send(std::move(command));
  serve_engine_commands(*worker, inbox_, true);
}

std::vector<EngineReply> InlineWorker::take_replies() {
  std::vector<EngineReply> out;
  while (true) {
    TryRecv<EngineReply> next = replies_.try_recv();
    if (!next.value) break;
    out.push_back(std::move(*next.value));
  }
  return out;
}

}  // namespace testing_support
