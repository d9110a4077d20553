#pragma once
// A tab's view: zoom, rotation, page history, scroll requests and search.
// Every zoom change goes through change_zoom, every jump to a page that
// belongs in the history through go_to_page.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"

// The fixed zoom steps, ascending (0.33 and 0.67, not thirds).
inline constexpr std::array<float, 19> kZoomSteps = {0.1f, 0.25f, 0.33f, 0.5f, 0.67f, 0.75f, 0.9f, 1.0f, 1.1f, 1.25f,
                                                     1.5f, 1.75f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f};
inline constexpr float kMinZoom = 0.1f;
inline constexpr float kMaxZoom = 8.0f;
inline constexpr std::size_t kHistoryLimit = 100;

// Applies zoom z only when it differs from the tab's by more than 0.5 %:
// then the zoom, a new render generation and a scroll to the current page.
// True when it was applied.
bool change_zoom(DocumentTab& tab, float z);

// Sets the scroll request; the layout consumes it on the next frame.
void request_scroll(DocumentTab& tab, std::uint16_t page);

// Goes to a page (clamped to the last page) with a history entry when the page changes.
void go_to_page(DocumentTab& tab, std::uint16_t page);

// Back (true) or Forward (false) in the page history.
void history_step(DocumentTab& tab, bool back);

// Rotates by 90 degrees; drops the thumbnails and the selection.
void rotate_view(DocumentTab& tab, bool clockwise);

// The next zoom step up or down; nothing at all beyond either end.
void zoom_step(DocumentTab& tab, bool up);

// One entry of the zoom box's list.
struct ZoomPreset {
  float step = 1.0f;
  std::string label;  // "10%" … "800%"
  bool selected = false;
};
// The zoom box's list for the tab, in ascending order.
std::vector<ZoomPreset> zoom_presets(const DocumentTab& tab);
// A click on a preset: the zoom change rule with the step, and free zoom in any case.
void choose_zoom_preset(DocumentTab& tab, float step);

// Sends a search for the trimmed find text, or clears the hits when it is empty.
void start_search(DocumentTab& tab, EngineClient& engine);

// The next (forward) or previous hit, wrapping, and goes to its page.
void step_search_hit(DocumentTab& tab, bool forward);

// Next/Previous result: steps through the hits when they answer the current
// find text, otherwise searches again.
void step_or_search(DocumentTab& tab, EngineClient& engine, bool forward);

// The find text without white space at both ends.
std::string trimmed_query(const std::string& text);
