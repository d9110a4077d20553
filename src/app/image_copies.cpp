/*
 * Passes snapshot pixels to the clipboard and brings the outcomes back to the status line through
 * one channel. The repaint request must be set before a start, which passes it along. When several
 * outcomes are drained together, each overwrites the status text and the last remains.
 */
#include "app/image_copies.h"

#include "app/app_state.h"
#include "text.h"

namespace {

constexpr Text kAreaCopied{"Area copied as an image ({} × {} px) — paste it anywhere.",
                           "Area disalin sebagai gambar ({} × {} piksel) — tempel di mana saja."};
constexpr Text kAreaFailed{"Could not copy the area: {}", "Area tidak bisa disalin: {}"};

std::pair<Sender<ClipboardImageOutcome>, Receiver<ClipboardImageOutcome>> channel() {
  return make_channel<ClipboardImageOutcome>();
}

}  // namespace

ImageCopies::ImageCopies() {
  auto [sender, receiver] = channel();
  finished_sender_ = std::move(sender);
  finished_ = std::move(receiver);
}

Result<void> ImageCopies::start(RgbaImage image) {
  // Only the bytes are moved; width and height are separate members and stay readable whatever
  // order the arguments are evaluated in.
  return offer_image_to_clipboard(image.width, image.height, std::move(image.bytes), finished_sender_, repaint);
}

std::optional<ClipboardImageOutcome> ImageCopies::next_finished(std::chrono::milliseconds wait) {
  // The default wait of zero takes the non-blocking path, so draining never holds up a frame.
  if (wait.count() > 0) return finished_.recv_timeout(wait).value;
  return finished_.try_recv().value;
}

void apply_image_copy(AppState& app, const ClipboardImageOutcome& outcome) {
  app.status_text = outcome.error ? format_text(kAreaFailed, *outcome.error)
                                  : format_text(kAreaCopied, outcome.width, outcome.height);
}

void drain_image_copies(AppState& app) {
  while (std::optional<ClipboardImageOutcome> outcome = app.image_copies.next_finished()) apply_image_copy(app, *outcome);
}
