/*
 * Runs each file copy on its own detached thread and turns the outcome into status text on the
 * frame's side. All jobs report through one channel, and draining applies results in arrival
 * order, so the last one stays on the status line.
 */
#include "app/file_copies.h"

#include <system_error>
#include <thread>

#include "app/app_state.h"
#include "app/paths.h"
#include "error.h"
#include "platform/durable_file.h"

namespace {
constexpr Text kCopySaved{"Copy saved: {}", "Salinan disimpan: {}"};
constexpr Text kCopyFailed{"Could not save the copy: {}", "Gagal menyimpan salinan: {}"};
}  // namespace

FileCopies::FileCopies() {
  auto [sender, receiver] = make_channel<FileCopyResult>();
  finished_sender_ = std::move(sender);
  finished_ = std::move(receiver);
}

void FileCopies::start(Path from, Path to) {
  // std::thread throws when no thread can be started. The lambda copies `to` instead of moving it,
  // so the handler can still name the target in its result.
  try {
    // The job shares nothing with the user-interface thread but the channel.
    std::thread([from = std::move(from), to, sender = finished_sender_, repaint = repaint]() mutable {
      const auto copied = copy_file_replacing(from, to);
      sender.send(FileCopyResult{std::move(to), copied ? 0 : copied.error()});
      // Sent first, then woken: the frame that this triggers finds the result waiting.
      if (repaint) repaint();
    }).detach();
  } catch (const std::system_error& error) {
    finished_sender_.send(FileCopyResult{std::move(to), error.code().value()});
  }
}

std::optional<FileCopyResult> FileCopies::next_finished(std::chrono::milliseconds wait) {
  return wait.count() > 0 ? finished_.recv_timeout(wait).value : finished_.try_recv().value;
}

void apply_file_copy(AppState& app, const FileCopyResult& result) {
  app.status_text = result.error == 0 ? format_text(kCopySaved, path_to_text(result.to))
                                      : format_text(kCopyFailed, system_error_text(result.error));
}

void drain_file_copies(AppState& app) {
  while (std::optional<FileCopyResult> result = app.file_copies.next_finished()) apply_file_copy(app, *result);
}
