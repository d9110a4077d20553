/*
 * Draws the active tab's document view, then passes its data needs to the engine and its page
 * action to the app.
 */
#include "ui/document_case.h"

#include "app/page_actions.h"
#include "app/page_caches.h"
#include "ui/frame_context.h"
#include "ui/page_layout.h"

void show_document_case(AppState& app, WindowFrame& frame) {
  DocumentTab* tab = app.active();
  // Without a ready tab nothing is drawn or requested.
  if (tab == nullptr || !tab->load_state.is_ready()) return;
  DocumentViewOutcome outcome = show_document_view(*tab, app.tool, frame.cursor);
  request_page_data(*tab, app.engine, outcome.needs);
  FrameContext ui(frame);
  if (outcome.action) carry_out_page_action(app, ui, std::move(*outcome.action));
}
