#pragma once
// Test scaffolding: temporary folders, environment overrides, and a real
// engine worker whose local folder is private to the test.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/engine_client.h"

struct EngineWorker;

namespace testing_support {

// A fresh folder under the system temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets (or, with nullopt, unsets) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// What a shell command writes to its standard output (a tool reading a saved file).
std::string command_output(const std::string& command);

// Asks `done` again and again, `pause` between asks, until it holds or the
// time is up; true when it held. Every wait of the tests for something that
// happens on its own (another thread, another process) goes through it.
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(60),
                std::chrono::milliseconds pause = std::chrono::milliseconds(5));

// A stand-in installer in `dir`: writes its arguments, one a line, to the
// file "args" of `dir`, renamed into place so that a reader never sees half
// of it. Its path.
std::string write_argument_recorder(const TempDir& dir, const std::string& name);

// A running engine worker with LOCALAPPDATA in its own temporary folder.
class Worker {
 public:
  Worker();
  ~Worker();

  void send(EngineCommand command) { client.send_engine_command(std::move(command)); }
  // The next reply, or none after the timeout. The bound only ends a test
  // that would otherwise hang: a sanitizer build on a busy machine opens a
  // 65,535-page file in tens of seconds.
  std::optional<EngineReply> next(std::chrono::milliseconds timeout = std::chrono::seconds(120));
  // The next reply, which must be of kind R.
  template <class R>
  R expect(std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
    std::optional<EngineReply> reply = next(timeout);
    if (!reply) {
      ADD_FAILURE() << "no reply within the timeout";
      return R{};
    }
    if (!std::holds_alternative<R>(*reply)) {
      ADD_FAILURE() << "unexpected reply kind " << reply->index();
      return R{};
    }
    return std::get<R>(std::move(*reply));
  }
  // Sends a command that is always answered (a save of a document the
  // worker never held) and reads the next reply: true when it is that
  // answer, so that the commands sent before it were answered by nothing.
  bool answers_nothing_before_a_follow_up();
  // The repaint follows its reply: waits until at least `count` have come.
  bool repainted(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Opens a file as `doc` and waits for Opened.
  reply::Opened open(DocId doc, const std::string& path, std::optional<std::string> password = std::nullopt);

  TempDir dir;
  ScopedEnv local;
  std::shared_ptr<std::atomic<int>> repaints = std::make_shared<std::atomic<int>>(0);
  EngineClient client;
};

// The engine loaded on the calling thread, with a worker whose batches the
// test makes itself: what lands in one batch is exactly what was handed to
// run_batch. Only one worker may hold the engine at a time.
class InlineWorker {
 public:
  InlineWorker();
  ~InlineWorker();
  InlineWorker(const InlineWorker&) = delete;
  InlineWorker& operator=(const InlineWorker&) = delete;

  // Queues every command, then takes and runs them as one batch.
  void run_batch(std::vector<EngineCommand> commands);
  // Every reply sent so far, in order.
  std::vector<EngineReply> take_replies();

  TempDir dir;
  ScopedEnv local;
  std::unique_ptr<EngineWorker> worker;

 private:
  Sender<EngineCommand> commands_;
  Receiver<EngineCommand> inbox_;
  Receiver<EngineReply> replies_;
};

}  // namespace testing_support
