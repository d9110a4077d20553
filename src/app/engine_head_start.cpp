/*
 * Starts the engine worker and queues one Open command per distinct path, noting each in a list
 * for the application object to take over.
 */
#include "app/engine_head_start.h"

#include "app/app_state.h"
#include "app/paths.h"

EngineHeadStart start_engine_ahead(const std::vector<Path>& files) {
  EngineHeadStart head;
  head.repaint = std::make_shared<LateRepaint>();
  head.engine = start_engine_worker([repaint = head.repaint] { repaint->request(); });
  if (!head.engine) return head;  // the application object reports it, as without a head start
  DocId next = AppState::kFirstDocId;
  for (const Path& path : files) {
    bool repeated = false;
    for (const auto& [doc, earlier] : head.opened) repeated = repeated || same_path(earlier, path);
    if (repeated) continue;
    head.engine->send_engine_command(cmd::Open{next, std::nullopt, path});
    // The id advances only for a path really sent: a, b, a uses two ids.
    head.opened.emplace_back(next++, path);
  }
  return head;
}
