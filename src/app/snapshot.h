#pragma once
// The snapshot area of a tab: the drag that draws, moves and resizes it, its
// hover cursors, and copying it as an image. The area is kept as fractions of
// the displayed page, so it stays in place when the zoom changes; the page
// rectangle on the screen turns pointer positions into those fractions.
#include <array>
#include <optional>

#include "app/app_state.h"
#include "pdf/engine_client.h"

// The page rectangle on the screen, in points.
struct PageBox {
  float left = 0, top = 0, width = 0, height = 0;
};

// The edges of the area within reach of a screen point, and whether it lies inside.
struct SnapshotZones {
  bool left = false, right = false, top = false, bottom = false, inside = false;
};

enum class SnapshotCursor { Crosshair, Grabbing, Grab, ResizeNWSE, ResizeNESW, ResizeEW, ResizeNS };

// What the page area reported this frame, in screen points.
struct SnapshotPointer {
  bool hovered = false;
  std::optional<std::array<float, 2>> position;  // the latest pointer position
  bool primary_down = false;
  bool drag_started = false;
  bool dragging = false;
  bool drag_stopped = false;
  bool primary_click = false;
  std::optional<std::array<float, 2>> interaction;   // the pointer position of an interaction with the area
  std::optional<std::array<float, 2>> press_origin;  // where the primary button went down
};

inline constexpr float kSnapshotEdgeZone = 6.0f;  // points
inline constexpr float kSnapshotMinSize = 4.0f;   // points, in each direction

SnapshotZones snapshot_zones(const SnapshotArea& area, const PageBox& box, float x, float y);

// One frame of the snapshot tool on a page: hovering, drag start, drag, drag
// stop and click, in that order. Returns the cursor to show, if any.
std::optional<SnapshotCursor> snapshot_step(SnapshotArea& area, std::uint16_t page, const PageBox& box,
                                            const SnapshotPointer& pointer);

// Asks the worker for the pixels of the tab's finished snapshot area; nothing
// while a drag goes on, a copy is pending or the area has no size.
void copy_snapshot_area(DocumentTab& tab, EngineClient& engine);
