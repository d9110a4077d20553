#pragma once
// The engine started before the window: its worker prepares and loads the
// engine library and opens the command-line documents while the window, the
// graphics context and the fonts are being made. The application object
// takes it over once the window exists.
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "error.h"
#include "pdf/engine_client.h"
#include "repaint.h"

// The worker's repaint request, which does nothing until the window's own
// is bound: a reply sent before that is in the channel when the first
// frame looks.
class LateRepaint {
 public:
  void request() const {
    if (bound_.load()) target_();
  }
  // Once, from the user interface thread.
  void bind(RepaintRequest target) {
    target_ = std::move(target);
    bound_.store(true);
  }

 private:
  RepaintRequest target_;
  std::atomic<bool> bound_{false};
};

struct EngineHeadStart {
  Result<EngineClient> engine = fail("not started");
  std::shared_ptr<LateRepaint> repaint;
  // The Open commands already sent, in order, as the application object
  // would have sent them: the same document ids, a repeated path once.
  std::vector<std::pair<DocId, Path>> opened;
  bool taken = false;  // the application object has it
};

EngineHeadStart start_engine_ahead(const std::vector<Path>& files);
