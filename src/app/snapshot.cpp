/*
 * Draws, moves, resizes and drops a rectangular area on a page from pointer input, and asks the
 * engine for its pixels. The rectangle is stored as left, top, right and bottom fractions of the
 * page, so it keeps its place when the page's box changes; each step converts with the box it is
 * given. snapshot_step lets start_drag choose the kind of drag from where the press fell, and
 * continue_drag follows that kind until the drag stops. A copy request needs a present area with
 * no drag under way, and no new drag starts on it while the copy is pending.
 */
#include "app/snapshot.h"

#include <algorithm>
#include <cmath>

namespace {

std::array<float, 2> fractions(const PageBox& box, std::array<float, 2> point) {
  // For a box starting at 100 and 400 wide, x = 300 gives 0.5 and x = 600 gives 1: points outside
  // the page land on its edge. The box must have a width and height above zero.
  return {std::clamp((point[0] - box.left) / box.width, 0.0f, 1.0f),
          std::clamp((point[1] - box.top) / box.height, 0.0f, 1.0f)};
}

std::array<float, 4> spanning(std::array<float, 2> a, std::array<float, 2> c) {
  return {std::min(a[0], c[0]), std::min(a[1], c[1]), std::max(a[0], c[0]), std::max(a[1], c[1])};
}

SnapshotCursor cursor_for(const SnapshotZones& z) {
  // Corners come before edges and edges before the inside, because the zones overlap and a corner
  // also sets both of its edges.
  if ((z.left && z.top) || (z.right && z.bottom)) return SnapshotCursor::ResizeNWSE;
  if ((z.left && z.bottom) || (z.right && z.top)) return SnapshotCursor::ResizeNESW;
  if (z.left || z.right) return SnapshotCursor::ResizeEW;
  if (z.top || z.bottom) return SnapshotCursor::ResizeNS;
  if (z.inside) return SnapshotCursor::Grab;
  return SnapshotCursor::Crosshair;
}

void start_drag(SnapshotArea& area, std::uint16_t page, const PageBox& box, bool here, std::array<float, 2> origin) {
  const std::array<float, 2> f = fractions(box, origin);
  // The zones are taken at the press origin, so a pull that began on an edge resizes even if the
  // pointer has left the edge since. Without an area on this page no zone is set and a new one is
  // drawn.
  const SnapshotZones z = here ? snapshot_zones(area, box, origin[0], origin[1]) : SnapshotZones{};
  if (z.left || z.right || z.top || z.bottom) {
    area.drag.state = SnapshotDrag::Resizing{z.left, z.right, z.top, z.bottom};
  } else if (z.inside) {
    // Keeps the press point and the rectangle as it was, so each later step computes from the
    // start and no rounding adds up.
    area.drag.state = SnapshotDrag::Moving{f, area.rect};
  } else {
    // A new area, replacing one here or on another page.
    area.drag.state = SnapshotDrag::Drawing{f};
    // Starts with no size; the following steps span it from the origin to the pointer.
    area.rect = {f[0], f[1], f[0], f[1]};
    area.page = page;
  }
  area.state = SnapshotState::Present;
}

void continue_drag(SnapshotArea& area, std::array<float, 2> p) {
  std::array<float, 4>& r = area.rect;
  if (auto* drawing = std::get_if<SnapshotDrag::Drawing>(&area.drag.state)) {
    r = spanning(drawing->origin, p);
  } else if (auto* moving = std::get_if<SnapshotDrag::Moving>(&area.drag.state)) {
    const std::array<float, 4>& s = moving->start;
    // Kept on the page at its size: the move stops at the edges.
    const float dx = std::clamp(p[0] - moving->origin[0], -s[0], 1.0f - s[2]);
    // For an area from 0.2 to 0.5, dy is held between -0.2 and 0.5, so a pull of 0.7 ends at 0.5
    // to 1.0 with the height unchanged.
    const float dy = std::clamp(p[1] - moving->origin[1], -s[1], 1.0f - s[3]);
    r = {s[0] + dx, s[1] + dy, s[2] + dx, s[3] + dy};
  } else if (auto* resizing = std::get_if<SnapshotDrag::Resizing>(&area.drag.state)) {
    // Only the grabbed edges take the pointer's coordinate; the others keep theirs. Pulling the
    // left edge of 0.2 to 0.5 over to 0.6 makes the right edge the grabbed one, and spanning
    // restores the order as 0.5 to 0.6.
    const std::array<float, 2> a{resizing->left ? p[0] : r[0], resizing->top ? p[1] : r[1]};
    const std::array<float, 2> c{resizing->right ? p[0] : r[2], resizing->bottom ? p[1] : r[3]};
    // An edge dragged across the opposite one becomes that edge, so it stays
    // under the pointer.
    if (a[0] > c[0]) std::swap(resizing->left, resizing->right);
    if (a[1] > c[1]) std::swap(resizing->top, resizing->bottom);
    r = spanning(a, c);
  }
}

}  // namespace

SnapshotZones snapshot_zones(const SnapshotArea& area, const PageBox& box, float x, float y) {
  const float ax0 = box.left + area.rect[0] * box.width, ay0 = box.top + area.rect[1] * box.height;
  const float ax1 = box.left + area.rect[2] * box.width, ay1 = box.top + area.rect[3] * box.height;
  constexpr float e = kSnapshotEdgeZone;
  SnapshotZones z;
  // Each edge reaches past its ends by the zone's width, so a corner can also be caught from just
  // outside.
  const bool beside = ay0 - e <= y && y <= ay1 + e;
  const bool along = ax0 - e <= x && x <= ax1 + e;
  z.left = std::fabs(x - ax0) <= e && beside;
  // Left wins over right and top over bottom. In an area narrower than two zones both edges could
  // match, and a resize would then move both to the pointer.
  z.right = !z.left && std::fabs(x - ax1) <= e && beside;
  z.top = std::fabs(y - ay0) <= e && along;
  z.bottom = !z.top && std::fabs(y - ay1) <= e && along;
  // May be true along with an edge, so callers test the edges first.
  z.inside = ax0 <= x && x <= ax1 && ay0 <= y && y <= ay1;
  return z;
}

std::optional<SnapshotCursor> snapshot_step(SnapshotArea& area, std::uint16_t page, const PageBox& box,
                                            const SnapshotPointer& pointer) {
  const bool here = area.state != SnapshotState::None && area.page == page;
  const bool pending_here = here && area.state == SnapshotState::CopyRequested;
  std::optional<SnapshotCursor> cursor;

  // 1. Hovering.
  if (pointer.hovered && pointer.position && !pending_here) {
    if (!here) {
      cursor = SnapshotCursor::Crosshair;
    } else if (std::holds_alternative<SnapshotDrag::Moving>(area.drag.state)) {
      // Tested before the zones: a move stops at the page's edge while the pointer can go on, and
      // the zones would then show the wrong cursor.
      cursor = SnapshotCursor::Grabbing;
    } else {
      cursor = cursor_for(snapshot_zones(area, box, (*pointer.position)[0], (*pointer.position)[1]));
    }
  }

  // 2, 3. Drag start, else drag.
  if (pointer.drag_started && pointer.primary_down && !pending_here) {
    const std::optional<std::array<float, 2>> origin = pointer.press_origin ? pointer.press_origin : pointer.interaction;
    if (origin) start_drag(area, page, box, here, *origin);
  } else if (pointer.dragging && pointer.primary_down && area.state != SnapshotState::None && pointer.interaction &&
             area.page == page) {
    // The page must match, since the stored fractions belong to the area's page and this box may
    // be another's.
    continue_drag(area, fractions(box, *pointer.interaction));
  }

  // 4. Drag stop: too small an area is dropped. The fractions lose a little
  // on the way, so an area drawn exactly 4 points wide still counts as 4.
  if (pointer.drag_stopped && area.state != SnapshotState::None && area.page == page) {
    area.drag.state = SnapshotDrag::Idle{};
    constexpr float kRounding = 1e-3f;
    if ((area.rect[2] - area.rect[0]) * box.width < kSnapshotMinSize - kRounding ||
        (area.rect[3] - area.rect[1]) * box.height < kSnapshotMinSize - kRounding)
      area.state = SnapshotState::None;
  }

  // 5. A click away from the area removes it.
  const bool still_here = area.state != SnapshotState::None && area.page == page;
  // The area is looked at afresh because the drag stop above may have dropped it. A click on
  // another page removes it even during a copy; the Snapshot reply then finds None and leaves it
  // so.
  if (pointer.primary_click && !(still_here && area.state == SnapshotState::CopyRequested)) {
    if (!still_here) {
      area.state = SnapshotState::None;
    } else {
      const float ax0 = box.left + area.rect[0] * box.width, ay0 = box.top + area.rect[1] * box.height;
      const float ax1 = box.left + area.rect[2] * box.width, ay1 = box.top + area.rect[3] * box.height;
      constexpr float e = kSnapshotEdgeZone;
      const auto& p = pointer.interaction;
      // A click without a position counts as away, and one within the edge zone still counts as on
      // the area.
      if (!p || (*p)[0] < ax0 - e || (*p)[0] > ax1 + e || (*p)[1] < ay0 - e || (*p)[1] > ay1 + e)
        area.state = SnapshotState::None;
    }
  }
  return cursor;
}

void copy_snapshot_area(DocumentTab& tab, EngineClient& engine) {
  SnapshotArea& area = tab.snapshot;
  // Written as not greater than zero, the size tests also refuse a NaN. Requiring Present turns
  // away a second request while the first is pending.
  if (area.state != SnapshotState::Present || !std::holds_alternative<SnapshotDrag::Idle>(area.drag.state) ||
      !(area.rect[2] - area.rect[0] > 0) || !(area.rect[3] - area.rect[1] > 0))
    return;
  area.state = SnapshotState::CopyRequested;
  engine.send_engine_command(cmd::Snapshot{area.page, tab.rotation, tab.doc_id, area.rect});
}
