/*
 * Changes a tab's zoom, rotation, page and search position. Page moves are not carried out here:
 * they leave a pending scroll_request, and a later request replaces an earlier one. A new zoom or
 * rotation also raises render_generation. Searches go to the engine as a command, and
 * step_or_search moves through the stored hits only while they belong to the text now in the
 * search box.
 */
#include "app/navigation.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "pdf/engine_text.h"

bool change_zoom(DocumentTab& tab, float z) {
  // Changes of up to 0.5 % of the present zoom are ignored: from 1.0, 1.004 does nothing and 1.01
  // counts. Written as a negated greater-than, the test also turns away NaN.
  if (!(std::fabs(z - tab.zoom) > 0.005f * tab.zoom)) return false;
  tab.zoom = z;
  tab.render_generation += 1;
  request_scroll(tab, tab.current_page);
  return true;
}

void request_scroll(DocumentTab& tab, std::uint16_t page) {
  tab.scroll_request.pending = 1;
  tab.scroll_request.target = page;
}

void go_to_page(DocumentTab& tab, std::uint16_t page) {
  const std::size_t count = tab.page_count();
  const std::uint16_t last = count == 0 ? 0 : static_cast<std::uint16_t>(std::min<std::size_t>(count - 1, 65535));
  const std::uint16_t target = std::min(page, last);
  if (target != tab.current_page) {
    if (tab.back_stack.size() >= kHistoryLimit) tab.back_stack.erase(tab.back_stack.begin());
    tab.back_stack.push_back(tab.current_page);
    tab.forward_stack.clear();
  }
  request_scroll(tab, target);
}

void history_step(DocumentTab& tab, bool back) {
  std::vector<std::uint16_t>& from = back ? tab.back_stack : tab.forward_stack;
  std::vector<std::uint16_t>& to = back ? tab.forward_stack : tab.back_stack;
  if (from.empty()) return;
  const std::uint16_t page = from.back();
  from.pop_back();
  // The page being left moves to the other stack, so the opposite step can return to it. Using
  // go_to_page here would clear the forward pages instead.
  to.push_back(tab.current_page);
  request_scroll(tab, page);
}

void rotate_view(DocumentTab& tab, bool clockwise) {
  // Adding 270 is a left turn that never goes below zero: 0 becomes 270, and 90 becomes 360, which
  // the remainder makes 0.
  tab.rotation = static_cast<std::uint16_t>((tab.rotation + (clockwise ? 90 : 270)) % 360);
  tab.render_generation += 1;
  tab.thumbnails.clear();  // each texture goes back to its renderer
  // Asked for again at the new rotation, even when a thumbnail of the old
  // one is still on its way.
  std::erase_if(tab.requested_renders, [](const RenderKey& key) { return key.kind == RenderKind::Thumbnail; });
  tab.selection.reset();
  request_scroll(tab, tab.current_page);
}

void zoom_step(DocumentTab& tab, bool up) {
  const float* step = nullptr;
  if (up) {
    // The margin of 0.001 keeps a small rounding difference in the current zoom from finding the
    // same step again.
    auto it = std::find_if(kZoomSteps.begin(), kZoomSteps.end(), [&](float s) { return s > tab.zoom + 0.001f; });
    if (it != kZoomSteps.end()) step = &*it;
  } else {
    auto it = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(), [&](float s) { return s < tab.zoom - 0.001f; });
    if (it != kZoomSteps.rend()) step = &*it;
  }
  if (!step) return;
  change_zoom(tab, *step);
  tab.fit = FitMode::Zoom;
}

std::vector<ZoomPreset> zoom_presets(const DocumentTab& tab) {
  std::vector<ZoomPreset> presets;
  presets.reserve(kZoomSteps.size());
  for (float step : kZoomSteps)
    presets.push_back({step, fmt::format("{}%", static_cast<int>(std::lround(step * 100.0f))),
                       std::fabs(tab.zoom - step) < 0.001f});
  return presets;
}

void choose_zoom_preset(DocumentTab& tab, float step) {
  change_zoom(tab, std::clamp(step, kMinZoom, kMaxZoom));
  tab.fit = FitMode::Zoom;
}

std::string trimmed_query(const std::string& text) { return trim_unicode_space(text); }

void start_search(DocumentTab& tab, EngineClient& engine) {
  std::string query = trimmed_query(tab.search_text);
  if (query.empty()) {
    tab.search_hits.clear();
    tab.search_results_query.reset();
    return;
  }
  engine.send_engine_command(cmd::Search{tab.match_case, tab.doc_id, std::move(query)});
  tab.search_pending = true;
}

void step_search_hit(DocumentTab& tab, bool forward) {
  const std::uint64_t n = tab.search_hits.size();
  if (n == 0) return;
  // Wraps at both ends. Adding n before taking 1 keeps the unsigned index from going below zero,
  // so with 5 hits, hit 0 steps back to 4.
  tab.current_hit = forward ? (tab.current_hit + 1) % n : (tab.current_hit + n - 1) % n;
  go_to_page(tab, tab.search_hits[tab.current_hit].page);
}

void step_or_search(DocumentTab& tab, EngineClient& engine, bool forward) {
  if (tab.search_results_query && *tab.search_results_query == trimmed_query(tab.search_text))
    step_search_hit(tab, forward);
  else
    start_search(tab, engine);
}
