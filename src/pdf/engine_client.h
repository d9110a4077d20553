#pragma once
// The user-interface side's handle on the engine worker: the command sender,
// the reply receiver and the print-cancel flag shared with the worker.
#include <atomic>
#include <memory>

#include "channel.h"
#include "error.h"
#include "pdf/protocol.h"
#include "repaint.h"

struct EngineClient {
  Sender<EngineCommand> commands;
  Receiver<EngineReply> replies;
  std::shared_ptr<std::atomic<bool>> cancel_print = std::make_shared<std::atomic<bool>>(false);

  // Never blocks and never fails: a command for a worker that has ended is dropped.
  void send_engine_command(EngineCommand command);
};

// What the worker thread is handed when it starts.
struct EngineWorkerStart {
  Receiver<EngineCommand> commands;
  Sender<EngineReply> replies;
  RepaintRequest repaint;
  std::shared_ptr<std::atomic<bool>> cancel_print;
};

// Makes the channels and the flag, and both ends' halves.
std::pair<EngineClient, EngineWorkerStart> make_engine_link(RepaintRequest repaint);

// Starts run_engine_worker on a detached thread named "pdfium". The error is
// the thread's start failure.
Result<EngineClient> start_engine_worker(RepaintRequest repaint);
