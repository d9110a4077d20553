#pragma once
// Test scaffolding: temporary folders, environment overrides, and a real
// engine worker whose local folder is private to the test.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "pdf/engine_client.h"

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

// A running engine worker with LOCALAPPDATA in its own temporary folder.
class Worker {
 public:
  Worker();
  ~Worker();

  void send(EngineCommand command) { client.send_engine_command(std::move(command)); }
  // The next reply, or none after the timeout.
  std::optional<EngineReply> next(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The next reply, which must be of kind R.
  template <class R>
  R expect(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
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
  // True when no reply arrives within the window.
  bool quiet_for(std::chrono::milliseconds window = std::chrono::milliseconds(300));
  // The repaint follows its reply: waits until at least `count` have come.
  bool repainted(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Opens a file as `doc` and waits for Opened.
  reply::Opened open(DocId doc, const std::string& path, std::optional<std::string> password = std::nullopt);

  TempDir dir;
  ScopedEnv local;
  std::shared_ptr<std::atomic<int>> repaints = std::make_shared<std::atomic<int>>(0);
  EngineClient client;
};

}  // namespace testing_support
