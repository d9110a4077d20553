/*
 * Gives a test its own surroundings and undoes them again: a private folder, changed environment
 * variables, and a PDF engine to command. Worker gets its engine from start_engine_worker and
 * waits for each reply with a time limit. InlineWorker loads the engine itself and serves queued
 * commands inside run_batch, so its replies are collected afterwards without waiting. Both point
 * LOCALAPPDATA below their own TempDir before the engine starts, and shut down in their
 * destructors while that folder and setting still exist.
 */
#include "support/harness.h"

#include <sys/stat.h>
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
  // mkdtemp writes the chosen name over the X's, so it needs a writable string here, not a
  // literal.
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
  // With an error_code, remove_all reports a failure instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
  // Copied before the change below, because setenv may invalidate getenv's pointer. A variable
  // that was unset leaves old_ without a value, so the destructor unsets it again; one set to ""
  // gets "" back.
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

// A file that cannot be opened gives an empty string, just as an empty file does.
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

bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                std::chrono::milliseconds pause) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Asked before the clock is read, so a zero timeout still asks once and a condition met during
    // the last pause counts.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(pause);
  }
}

// Quoting "$@" keeps an argument with spaces whole: `a b` and `c` make two lines. Run without
// arguments, the script writes one empty line.
std::string write_argument_recorder(const TempDir& dir, const std::string& name) {
  const std::string path = dir.file(name);
  write_file(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir.file("args.tmp") + "'\nmv '" + dir.file("args.tmp") +
                       "' '" + dir.file("args") + "'\n");
  ::chmod(path.c_str(), 0700);
  return path;
}

// The exit status is dropped, and a failed popen gives an empty string.
std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

Worker::Worker() : local("LOCALAPPDATA", dir.file("local")) {
  // The callback holds its own share of the counter, so the count stays valid for as long as the
  // callback exists.
  auto started = start_engine_worker([counter = repaints] { ++*counter; });
  if (!started) std::abort();
  client = std::move(*started);
}

Worker::~Worker() {
  // Closing the command channel ends the worker; wait for it so that the
  // next test in this process finds the engine free.
  client.commands.close();
  // The 30 seconds start afresh for each leftover reply, which is thrown away.
  while (client.replies.recv_timeout(std::chrono::seconds(30)).value) {
  }
}

std::optional<EngineReply> Worker::next(std::chrono::milliseconds timeout) {
  return client.replies.recv_timeout(timeout).value;
}

bool Worker::repainted(int count, std::chrono::milliseconds timeout) {
  return poll_until([&] { return *repaints >= count; }, timeout, std::chrono::milliseconds(1));
}

bool Worker::answers_nothing_before_a_follow_up() {
  constexpr DocId kNeverHeld = ~DocId{0};
  send(cmd::Save{false, kNeverHeld, "/follow-up"});
  const std::optional<EngineReply> reply = next();
  // Saved carries the document id back, which tells this answer apart from that of an earlier
  // save.
  const auto* saved = reply ? std::get_if<reply::Saved>(&*reply) : nullptr;
  if (saved == nullptr || saved->doc != kNeverHeld) {
    ADD_FAILURE() << "another reply came before the follow-up's: kind " << (reply ? int(reply->index()) : -1);
    return false;
  }
  return true;
}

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
