#pragma once
// Area snapshots on their way to the clipboard. Encoding a page-sized image
// takes longer than a frame, so the pixels go to the clipboard's own thread
// and the outcome comes back through a channel that the frame drains.
#include <chrono>
#include <optional>

#include "channel.h"
#include "pdf/protocol.h"
#include "platform/image_clipboard.h"
#include "repaint.h"

struct AppState;

class ImageCopies {
 public:
  ImageCopies();

  // Hands the image over without waiting; an error when the clipboard cannot run.
  Result<void> start(RgbaImage image);
  // The next outcome, waiting at most `wait` for one.
  std::optional<ClipboardImageOutcome> next_finished(std::chrono::milliseconds wait = {});

  RepaintRequest repaint;  // wakes the frame when an outcome arrives

 private:
  Sender<ClipboardImageOutcome> finished_sender_;
  Receiver<ClipboardImageOutcome> finished_;
};

// The status line of an outcome.
void apply_image_copy(AppState& app, const ClipboardImageOutcome& outcome);
// Applies every outcome that arrived since the last frame.
void drain_image_copies(AppState& app);
