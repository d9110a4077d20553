// The snapshot area's drag state machine, zones and copy request, and the
// tool in headless frames of the document view.
#include "app/snapshot.h"
#include "view_fixture.h"

namespace {

// A 600 x 800 point page whose top-left corner is at (100, 14) on the screen.
constexpr PageBox kBox{100, 14, 600, 800};

using Point = std::array<float, 2>;

// A drag from one screen point through others, as the page area reports it.
void drag(SnapshotArea& area, std::uint16_t page, Point from, std::initializer_list<Point> through) {
  SnapshotPointer p;
  p.hovered = true;
  p.primary_down = true;
  p.press_origin = from;
  bool first = true;
  for (Point at : through) {
    p.position = p.interaction = at;
    p.drag_started = first;
    p.dragging = true;
    snapshot_step(area, page, kBox, p);
    first = false;
  }
  SnapshotPointer stop;
  stop.drag_stopped = true;
  stop.position = stop.interaction = *p.interaction;
  snapshot_step(area, page, kBox, stop);
}

void click(SnapshotArea& area, std::uint16_t page, Point at) {
  SnapshotPointer p;
  p.hovered = true;
  p.position = p.interaction = at;
  p.primary_click = true;
  snapshot_step(area, page, kBox, p);
}

// An area of the given screen rectangle on page 0, finished.
SnapshotArea area_of(float x0, float y0, float x1, float y1) {
  SnapshotArea area;
  area.state = SnapshotState::Present;
  area.rect = {(x0 - kBox.left) / kBox.width, (y0 - kBox.top) / kBox.height, (x1 - kBox.left) / kBox.width,
               (y1 - kBox.top) / kBox.height};
  return area;
}

}  // namespace

TEST(SnapshotArea, TooSmallADragLeavesNothingAndFourPointsStay) {
  SnapshotArea area;
  drag(area, 0, {200, 200}, {{202, 202}, {203, 203}});
  EXPECT_EQ(area.state, SnapshotState::None);
  drag(area, 0, {200, 200}, {{202, 202}, {204, 204}});
  EXPECT_EQ(area.state, SnapshotState::Present);
  EXPECT_TRUE(std::holds_alternative<SnapshotDrag::Idle>(area.drag.state));
  EXPECT_NEAR(area.rect[2] * kBox.width - area.rect[0] * kBox.width, 4, 1e-3);
  // Drawn up and to the left: still x0 <= x1 and y0 <= y1.
  drag(area, 0, {400, 400}, {{390, 390}, {300, 350}});
  EXPECT_NEAR(area.rect[0], 200.0f / 600, 1e-5);
  EXPECT_NEAR(area.rect[1], 336.0f / 800, 1e-5);
  EXPECT_NEAR(area.rect[2], 300.0f / 600, 1e-5);
  EXPECT_NEAR(area.rect[3], 386.0f / 800, 1e-5);
}

TEST(SnapshotArea, MovingStopsAtThePageEdgesWithoutShrinking) {
  SnapshotArea area = area_of(200, 100, 300, 200);
  drag(area, 0, {250, 150}, {{260, 150}, {-500, -500}});
  EXPECT_NEAR(area.rect[0], 0, 1e-6);
  EXPECT_NEAR(area.rect[1], 0, 1e-6);
  EXPECT_NEAR(area.rect[2] * kBox.width, 100, 1e-3);
  EXPECT_NEAR(area.rect[3] * kBox.height, 100, 1e-3);
  drag(area, 0, {150, 64}, {{160, 64}, {5000, 5000}});
  EXPECT_NEAR(area.rect[2], 1, 1e-6);
  EXPECT_NEAR(area.rect[3], 1, 1e-6);
  EXPECT_NEAR((area.rect[2] - area.rect[0]) * kBox.width, 100, 1e-3);
}

TEST(SnapshotArea, AnEdgeDraggedAcrossTheOtherBecomesIt) {
  SnapshotArea area = area_of(200, 100, 300, 200);
  // The left edge, dragged past the right one and on: it is now the right edge.
  drag(area, 0, {200, 150}, {{210, 150}, {350, 150}, {400, 150}});
  EXPECT_NEAR(area.rect[0] * kBox.width + kBox.left, 300, 1e-3);
  EXPECT_NEAR(area.rect[2] * kBox.width + kBox.left, 400, 1e-3);
  EXPECT_LE(area.rect[0], area.rect[2]);
  // A corner, across both edges.
  area = area_of(200, 100, 300, 200);
  drag(area, 0, {300, 200}, {{290, 190}, {150, 50}});
  EXPECT_NEAR(area.rect[0] * kBox.width + kBox.left, 150, 1e-3);
  EXPECT_NEAR(area.rect[1] * kBox.height + kBox.top, 50, 1e-3);
  EXPECT_NEAR(area.rect[2] * kBox.width + kBox.left, 200, 1e-3);
  EXPECT_NEAR(area.rect[3] * kBox.height + kBox.top, 100, 1e-3);
}

TEST(SnapshotArea, ZonesReachSixPointsOutside) {
  struct Case {
    Point press;
    const char* starts;  // what a drag from there does
  };
  const Case cases[] = {
      {{195, 150}, "resize"},  // 5 points left of the left edge, within the area's height
      {{193, 150}, "draw"},    // 7 points: a new area
      {{250, 150}, "move"},
      {{305, 205}, "resize"},  // the bottom-right corner's reach
  };
  for (const Case& c : cases) {
    SnapshotArea area = area_of(200, 100, 300, 200);
    SnapshotPointer p;
    p.primary_down = p.drag_started = p.dragging = true;
    p.press_origin = p.interaction = c.press;
    snapshot_step(area, 0, kBox, p);
    const char* started = std::holds_alternative<SnapshotDrag::Resizing>(area.drag.state) ? "resize"
                          : std::holds_alternative<SnapshotDrag::Moving>(area.drag.state) ? "move"
                          : std::holds_alternative<SnapshotDrag::Drawing>(area.drag.state) ? "draw"
                                                                                            : "idle";
    EXPECT_STREQ(started, c.starts) << c.press[0] << "," << c.press[1];
  }
  const SnapshotZones corner = snapshot_zones(area_of(200, 100, 300, 200), kBox, 198, 98);
  EXPECT_TRUE(corner.left && corner.top && !corner.right && !corner.bottom && !corner.inside);
  // The cursors follow the zones.
  SnapshotArea area = area_of(200, 100, 300, 200);
  SnapshotPointer hover;
  hover.hovered = true;
  const std::pair<Point, SnapshotCursor> cursors[] = {
      {{200, 100}, SnapshotCursor::ResizeNWSE}, {{300, 100}, SnapshotCursor::ResizeNESW},
      {{200, 150}, SnapshotCursor::ResizeEW},   {{250, 200}, SnapshotCursor::ResizeNS},
      {{250, 150}, SnapshotCursor::Grab},       {{400, 400}, SnapshotCursor::Crosshair}};
  for (auto [at, expected] : cursors) {
    hover.position = at;
    EXPECT_EQ(snapshot_step(area, 0, kBox, hover), expected) << at[0] << "," << at[1];
  }
}

TEST(SnapshotArea, ClicksAwayRemoveItAndAPendingCopyKeepsIt) {
  SnapshotArea area = area_of(200, 100, 300, 200);
  click(area, 0, {204, 150});  // on the area
  EXPECT_EQ(area.state, SnapshotState::Present);
  click(area, 1, {204, 150});  // on another page
  EXPECT_EQ(area.state, SnapshotState::None);

  area = area_of(200, 100, 300, 200);
  area.state = SnapshotState::CopyRequested;
  click(area, 0, {500, 500});
  drag(area, 0, {500, 500}, {{520, 520}, {560, 560}});
  EXPECT_EQ(area.state, SnapshotState::CopyRequested);
  EXPECT_NEAR(area.rect[0] * kBox.width + kBox.left, 200, 1e-3);
  // A drag on another page still replaces it.
  drag(area, 1, {500, 500}, {{520, 520}, {560, 560}});
  EXPECT_EQ(area.state, SnapshotState::Present);
  EXPECT_EQ(area.page, 1);
}

TEST(SnapshotArea, CopySendsOnceAndOnlyForAFinishedAreaWithSize) {
  auto [client, worker] = make_engine_link([] {});
  DocumentTab tab("/tmp/s.pdf", "s.pdf", 3);
  tab.rotation = 90;
  tab.snapshot = area_of(200, 100, 200, 200);  // no width
  copy_snapshot_area(tab, client);
  EXPECT_FALSE(worker.commands.try_recv().value);
  EXPECT_EQ(tab.snapshot.state, SnapshotState::Present);

  tab.snapshot = area_of(200, 100, 300, 200);
  tab.snapshot.page = 2;
  copy_snapshot_area(tab, client);
  copy_snapshot_area(tab, client);  // while the first is pending
  std::optional<EngineCommand> sent = worker.commands.try_recv().value;
  ASSERT_TRUE(sent);
  const auto& snapshot = std::get<cmd::Snapshot>(*sent);
  EXPECT_EQ(snapshot.page, 2);
  EXPECT_EQ(snapshot.rotation, 90);
  EXPECT_EQ(snapshot.doc, 3u);
  EXPECT_EQ(snapshot.area, tab.snapshot.rect);
  EXPECT_FALSE(worker.commands.try_recv().value);
  EXPECT_EQ(tab.snapshot.state, SnapshotState::CopyRequested);
}

// The tool in the document view: one screen point per PDF point, the page at (100, 14).
class SnapshotViewTest : public ViewFixture {
 protected:
  SnapshotViewTest() {
    one_point_per_pdf_point(2, PageLayout::Single);
  }
};

TEST_F(SnapshotViewTest, ADragDrawsTheAreaInPageFractionsAndAPlainClickRemovesIt) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(160, 94);
  frame(Tool::Snapshot);
  frame(Tool::Snapshot);
  EXPECT_EQ(cursor_, PointerShape::Crosshair);
  io.MouseDown[0] = true;
  frame(Tool::Snapshot);
  for (float x = 170; x <= 400; x += 40) {
    io.MousePos = ImVec2(x, x);
    frame(Tool::Snapshot);
  }
  io.MousePos = ImVec2(400, 414);
  frame(Tool::Snapshot);
  io.MouseDown[0] = false;
  frame(Tool::Snapshot);
  ASSERT_EQ(tab_.snapshot.state, SnapshotState::Present);
  EXPECT_NEAR(tab_.snapshot.rect[0], 0.1f, 1e-4);
  EXPECT_NEAR(tab_.snapshot.rect[1], 0.1f, 1e-4);
  EXPECT_NEAR(tab_.snapshot.rect[2], 0.5f, 1e-4);
  EXPECT_NEAR(tab_.snapshot.rect[3], 0.5f, 1e-4);
  frame(Tool::Snapshot);
  EXPECT_EQ(cursor_, PointerShape::ResizeNWSE);  // over the bottom-right corner

  io.DeltaTime = 1.0f;
  io.MousePos = ImVec2(650, 700);
  frame(Tool::Snapshot);
  io.DeltaTime = 1.0f / 60;
  io.MouseDown[0] = true;
  frame(Tool::Snapshot);
  io.MouseDown[0] = false;
  frame(Tool::Snapshot);
  EXPECT_EQ(tab_.snapshot.state, SnapshotState::None);
}
