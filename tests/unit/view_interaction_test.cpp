#include <map>

#include "view_fixture.h"

namespace {

MarkRecord note(std::uint64_t index, Rect rect, std::optional<std::string> author = std::nullopt,
                std::optional<std::string> contents = std::nullopt) {
  MarkRecord mark;
  mark.kind = MarkKind::Note;
  mark.annot_index = index;
  mark.rects = {rect};
  mark.author = std::move(author);
  mark.contents = std::move(contents);
  return mark;
}

}  // namespace

TEST(NoteTooltip, AuthorLineThenContentsOrEllipsis) {
  EXPECT_EQ(note_tooltip(note(0, {}, "Ana", "Check this")), "Ana\nCheck this");
  EXPECT_EQ(note_tooltip(note(0, {}, std::nullopt, "Check this")), "Check this");
  EXPECT_EQ(note_tooltip(note(0, {})), "\xE2\x80\xA6");
  EXPECT_EQ(note_tooltip(note(0, {}, "Ana")), "Ana\n\xE2\x80\xA6");
}

// One 600 x 800 point page at zoom 0.75: one screen point per PDF point.
class InteractionTest : public ViewFixture {
 protected:
  InteractionTest() {
    one_point_per_pdf_point(1);
  }

  // Moves there, presses and releases the button; the action of the release frame.
  std::optional<PageAction> click(ImVec2 where, int button, Tool tool) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = where;
    frame(tool);
    io.MouseDown[button] = true;
    frame(tool);
    io.MouseDown[button] = false;
    return frame(tool);
  }
};

TEST_F(InteractionTest, PageDataIsAskedForOncePerPage) {
  frame(Tool::SelectText);
  frame(Tool::SelectText);
  std::vector<EngineCommand> commands = sent();
  int marks = 0, chars = 0, fields = 0;
  for (const EngineCommand& c : commands) {
    marks += std::holds_alternative<cmd::ListPageMarks>(c);
    chars += std::holds_alternative<cmd::PageChars>(c);
    fields += std::holds_alternative<cmd::ListFormFields>(c);
  }
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(chars, 1);
  EXPECT_EQ(fields, 1);
  EXPECT_EQ(std::get<cmd::ListPageMarks>(commands[1]).doc, 7u);
}

TEST_F(InteractionTest, OverlappingNotesResolveToTheLaterOne) {
  tab_.page_marks[0] = {note(3, {100, 100, 300, 300}, "Ana", "first"), note(5, {200, 200, 400, 400})};
  std::optional<PageAction> action = click(at(250, 250), 0, Tool::Hand);
  ASSERT_TRUE(action);
  auto* open = std::get_if<PageAction::OpenNote>(&action->kind);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->annot_index, 5u);
  EXPECT_EQ(cursor_, PointerShape::PointingHand);

  // The note tool on a note opens it rather than starting a new one.
  action = click(at(150, 150), 0, Tool::AddNote);
  ASSERT_TRUE(action);
  EXPECT_EQ(std::get<PageAction::OpenNote>(action->kind).annot_index, 3u);

  // A secondary click sets the context target to the later mark; on an empty
  // part of the page it clears it.
  click(at(250, 250), 1, Tool::Hand);
  EXPECT_EQ(tab_.mark_menu_target, (ContextMark{5, 0, static_cast<std::uint8_t>(MarkKind::Note)}));
  click(at(500, 700), 1, Tool::Hand);  // while the first menu is still open
  ASSERT_TRUE(tab_.mark_menu_target);
  EXPECT_EQ(tab_.mark_menu_target->kind, ContextMark::kNoMark);
}

// Hovering a note shows its tooltip, except while a menu is open: the
// tooltip would hide the note's own context menu.
TEST_F(InteractionTest, ANotesTooltipGivesWayToAnOpenMenu) {
  tab_.page_marks[0] = {note(2, {200, 200, 400, 400}, "Ana", "look")};
  auto tooltip_shown = [] {
    const ImGuiWindow* window = ImGui::FindWindowByName("##Tooltip_00");
    return window != nullptr && window->Active;
  };
  ImGui::GetIO().MousePos = at(300, 300);
  frame();
  frame();
  EXPECT_TRUE(tooltip_shown());
  click(at(300, 300), 1, Tool::Hand);
  ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
  for (const ImVec2 point : {at(300, 300), at(210, 390), at(390, 210)}) {
    ImGui::GetIO().MousePos = point;
    frame();
    frame();
    EXPECT_FALSE(tooltip_shown()) << point.x << "," << point.y;
  }
}

TEST_F(InteractionTest, TheNoteToolPlacesANoteInPagePoints) {
  std::optional<PageAction> action = click(at(120, 700), 0, Tool::AddNote);
  ASSERT_TRUE(action);
  auto* add = std::get_if<PageAction::AddNoteAt>(&action->kind);
  ASSERT_NE(add, nullptr);
  EXPECT_NEAR(add->x, 120, 0.01);
  EXPECT_NEAR(add->y, 700, 0.01);  // y upward
  EXPECT_EQ(add->page, 0);
  // Other tools place nothing.
  EXPECT_FALSE(click(at(120, 700), 0, Tool::Hand));
}

TEST_F(InteractionTest, TheEndOfADragIsNoClick) {
  tab_.page_marks[0] = {note(2, {200, 200, 400, 400})};
  ImGuiIO& io = ImGui::GetIO();
  for (Tool tool : {Tool::Hand, Tool::AddNote}) {
    io.MousePos = at(100, 100);
    frame(tool);
    io.MouseDown[0] = true;
    frame(tool);
    io.MousePos = at(300, 300);  // onto the note
    frame(tool);
    io.MouseDown[0] = false;
    EXPECT_FALSE(frame(tool)) << static_cast<int>(tool);
  }
  // A secondary drag sets no context target either.
  tab_.mark_menu_target.reset();
  io.MousePos = at(100, 100);
  frame();
  io.MouseDown[1] = true;
  frame();
  io.MousePos = at(300, 300);
  frame();
  io.MouseDown[1] = false;
  frame();
  EXPECT_FALSE(tab_.mark_menu_target);
  EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));  // nor opens the menu
}

TEST_F(InteractionTest, ARotatedPageIgnoresNotesAndTheNoteToolButStillAsksForItsData) {
  tab_.rotation = 90;
  tab_.page_sizes[0] = PageSize{800, 600};  // square enough that the click lands on the page either way
  tab_.page_marks[0] = {note(1, {0, 0, 800, 600})};
  EXPECT_FALSE(click(ImVec2(400, 300), 0, Tool::AddNote));
  click(ImVec2(400, 300), 1, Tool::Hand);
  ASSERT_TRUE(tab_.mark_menu_target);
  EXPECT_EQ(tab_.mark_menu_target->kind, ContextMark::kNoMark);
  frame(Tool::SelectText);
  int marks = 0, chars = 0, fields = 0;
  for (const EngineCommand& c : sent()) {
    marks += std::holds_alternative<cmd::ListPageMarks>(c);
    chars += std::holds_alternative<cmd::PageChars>(c);
    fields += std::holds_alternative<cmd::ListFormFields>(c);
  }
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(fields, 1);
  EXPECT_EQ(chars, 0);  // characters only for an upright page
}

TEST_F(InteractionTest, EachToolHasItsCursorOverThePage) {
  tab_.page_chars[0] = {PageChar{Rect{100, 100, 110, 112}, 'A'}};
  struct Case {
    Tool tool;
    ImVec2 where;
    bool button_down;
    PointerShape shape;
  };
  const std::vector<Case> cases = {
      {Tool::Hand, at(300, 300), false, PointerShape::Grab},
      {Tool::Hand, at(300, 300), true, PointerShape::Grabbing},
      {Tool::SelectText, at(300, 300), false, PointerShape::Arrow},
      {Tool::SelectText, at(105, 105), false, PointerShape::TextInput},
      {Tool::Snapshot, at(300, 300), false, PointerShape::Crosshair},
      {Tool::AddNote, at(300, 300), false, PointerShape::Cell},
  };
  for (const Case& c : cases) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = c.where;
    io.MouseDown[0] = c.button_down;
    frame(c.tool);
    frame(c.tool);
    EXPECT_EQ(cursor_, c.shape) << static_cast<int>(c.tool);
    io.MouseDown[0] = false;
    frame(c.tool);
  }
  // Off the page the view sets no cursor.
  ImGui::GetIO().MousePos = ImVec2(5, 300);
  frame(Tool::AddNote);
  EXPECT_FALSE(cursor_);
}

TEST_F(InteractionTest, OnlyTheCurrentHitIsPaintedInTheStrongerColour) {
  const auto hit = [](float left) {
    SearchHit h;
    h.page = 0;
    h.rects = {Rect{left, 500, left + 50, 520}};
    return h;
  };
  tab_.search_hits = {hit(100), hit(200), hit(300)};
  tab_.current_hit = 1;
  // Vertices by the two hit colours; each hit is one rounded rectangle.
  const auto count = [&] {
    std::map<ImU32, int> colours;
    for (const ImDrawVert& v : view_window()->DrawList->VtxBuffer) ++colours[v.col];
    return std::pair(colours[IM_COL32(212, 90, 0, 144)], colours[IM_COL32(200, 138, 0, 96)]);
  };
  frame();
  const auto [current, others] = count();
  EXPECT_GT(current, 0);
  EXPECT_EQ(others, 2 * current);

  tab_.rotation = 90;
  frame();
  EXPECT_EQ(count(), std::pair(0, 0));  // no hits on a rotated page
}
