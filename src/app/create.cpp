// Building the application object once the window exists.
#include "app/app_state.h"
#include "app/internal_fault.h"
#include "app/positions.h"
#include "app/recent_files.h"

std::unique_ptr<AppState> AppState::create(const CreationContext& context, std::vector<Path> files) {
  Result<EngineClient> engine = start_engine_worker(context.repaint);
  if (!engine) report_internal_fault("thread pdfium: " + engine.error().to_string());

  std::vector<Path> recent = load_recent_files(recent_files_path());

  // The update thread, once there is one, holds the other two ends; without
  // it nothing arrives and check requests go nowhere.
  auto [message_sender, message_receiver] = make_channel<UpdateMessage>();
  auto [request_sender, request_receiver] = make_channel<UpdateCheckRequest>();

  PositionStore positions = load_position_store(positions_path());

  auto app = std::make_unique<AppState>(std::move(*engine), std::move(message_receiver), std::move(request_sender));
  app->recent_files = std::move(recent);
  app->positions = std::move(positions);
  app->file_copies.repaint = context.repaint;
  app->image_copies.repaint = context.repaint;

  for (Path& path : files) app->open_document(std::move(path));
  return app;
}
