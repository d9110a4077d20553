// Building the application object once the window exists.
#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "app/engine_head_start.h"
#include "app/internal_fault.h"
#include "app/positions.h"
#include "app/recent_files.h"
#include "app/user_files.h"
#include "updater/installed_copy.h"
#include "updater/update_thread.h"

std::unique_ptr<AppState> AppState::create(const CreationContext& context, std::vector<Path> files) {
  EngineHeadStart* head = context.head_start;
  if (head != nullptr && !head->taken) {
    head->taken = true;
    head->repaint->bind(context.repaint);
  } else {
    head = nullptr;
  }
  Result<EngineClient> engine = head != nullptr ? std::move(head->engine) : start_engine_worker(context.repaint);
  if (!engine) report_internal_fault("thread pdfium: " + engine.error().to_string());

  std::vector<Path> recent = load_recent_files(recent_files_path());

  // The update thread holds the other two ends; without it (QUILLORA_NO_UPDATE
  // set, to any value) they are dropped at once and check requests go nowhere.
  auto [message_sender, message_receiver] = make_channel<UpdateMessage>();
  auto [request_sender, request_receiver] = make_channel<UpdateCheckRequest>();
  if (std::getenv("QUILLORA_NO_UPDATE") == nullptr) {
    Result<void> updater = start_update_thread(std::move(message_sender), std::move(request_receiver), context.repaint,
                                               is_installed_copy());
    if (!updater) report_internal_fault("thread pembaruan: " + updater.error().to_string());
  } else {
    message_sender.close();
    request_receiver.close();
  }

  PositionStore positions = load_position_store(positions_path());

  auto app = std::make_unique<AppState>(std::move(*engine), std::move(message_receiver), std::move(request_sender));
  app->recent_files = std::move(recent);
  app->positions = std::move(positions);
  app->file_copies.repaint = context.repaint;
  app->image_copies.repaint = context.repaint;
  // A per-user file that could not be used is said once, on the status line
  // and on standard error, before any save may replace it.
  if (std::optional<std::string> notice = user_files_notice(check_user_files())) {
    app->status_text = *notice;
    std::fprintf(stderr, "quillora: %s\n", notice->c_str());
  }
  if (head != nullptr) app->opens_sent_ahead = std::move(head->opened);

  for (Path& path : files) app->open_document(std::move(path));
  return app;
}
