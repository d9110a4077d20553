#pragma once
// One page of the document view: its sheet, image and search hits, what it
// needs from the worker, the pointer cursor of the tool, notes and
// the note tool, and the page's context target and menu.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <imgui.h>

#include "app/app_state.h"
#include "app/page_actions.h"
#include "app/page_caches.h"
#include "platform/cursors.h"

// A drawn page's mapping between the screen and PDF points of the displayed
// page, the space the engine reports boxes in. It ignores the view's
// rotation: whatever uses it runs only while the view is not rotated.
struct PageGeometry {
  ImVec2 min, max;  // the page rectangle on the screen
  PageSize size;    // the displayed page, in PDF points, before the view's rotation

  // Screen point to PDF point (y upward).
  ImVec2 to_pdf(ImVec2 screen) const;
  // PDF rectangle to its screen rectangle (min, max).
  std::pair<ImVec2, ImVec2> to_screen(const Rect& rect) const;
};

// Both ends included.
bool rect_contains(const Rect& rect, ImVec2 pdf_point);

// What the view hands each page besides the tab.
struct PageFrame {
  std::vector<PageNeeds>& needs;  // what the drawn pages need from the worker, in the order drawn
  Tool tool = Tool::Hand;
  float pixels_per_point = 1.0f;
  std::optional<PointerShape>& cursor;  // the frame's pointer shape; the last setting wins
};

std::optional<PageAction> show_page(DocumentTab& tab, PageFrame& frame, std::uint16_t page, ImVec2 min, ImVec2 max);

// The tooltip of a note: author and a line break when there is one, then the
// contents, or "…" without contents.
std::string note_tooltip(const MarkRecord& note);
