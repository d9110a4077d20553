#pragma once
// Plain copies of a document's file (a copy of an unchanged document). A
// large file takes longer than a frame to copy and flush, so each copy runs on
// a short-lived thread of its own; its outcome comes back through a channel
// that the frame drains.
#include <chrono>
#include <optional>

#include "channel.h"
#include "pdf/protocol.h"
#include "repaint.h"

struct AppState;

struct FileCopyResult {
  Path to;
  int error = 0;  // errno, 0 on success
  bool operator==(const FileCopyResult&) const = default;
};

class FileCopies {
 public:
  FileCopies();

  // Copies `from` over `to` (through a temporary file, so a failure leaves
  // `to` as it was). The repaint request wakes the frame when it is done.
  void start(Path from, Path to);
  // The next finished copy, waiting at most `wait` for one.
  std::optional<FileCopyResult> next_finished(std::chrono::milliseconds wait = {});

  RepaintRequest repaint;

 private:
  Sender<FileCopyResult> finished_sender_;
  Receiver<FileCopyResult> finished_;
};

// The status text of a finished copy.
void apply_file_copy(AppState& app, const FileCopyResult& result);
// Applies every copy finished since the last frame.
void drain_file_copies(AppState& app);
