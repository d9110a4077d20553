#include "ui/page_interaction.h"

#include <fmt/format.h>
#include <imgui_internal.h>

#include "app/selection.h"
#include "app/snapshot.h"
#include "ui/form_overlay.h"
#include "ui/item_rects.h"
#include "ui/page_context_menu.h"
#include "ui/page_images.h"

namespace {

constexpr ImU32 kShadow = IM_COL32(0, 0, 0, 40);
constexpr ImU32 kCurrentHit = IM_COL32(212, 90, 0, 144);
constexpr ImU32 kOtherHit = IM_COL32(200, 138, 0, 96);
// The selection's premultiplied (10, 37, 66, 85) as the toolkit's straight alpha.
constexpr ImU32 kSelectionFill = IM_COL32(30, 111, 198, 85);
// A drag on a page begins after this many points, so that a small snapshot
// area can be drawn; the hand tool keeps the toolkit's own threshold.
constexpr float kDragThreshold = 2.0f;

// What the page's interaction area reported this frame.
struct Pointer {
  bool hovered = false;
  bool primary_down = false;  // the primary button is held on the area
  bool dragging = false;      // a drag continues on the area
  bool drag_started = false;  // the drag began this frame
  bool drag_stopped = false;  // the drag ended this frame
  bool primary_click = false;
  bool double_click = false;  // the primary click completed a double click
  bool secondary_click = false;
  std::optional<ImVec2> press_origin;  // where the primary button went down for the current drag
  ImVec2 position;                      // the latest pointer position
  std::optional<ImVec2> interaction;    // the pointer position of an interaction with the area
};

void paint_search_hits(ImDrawList* draw, const DocumentTab& tab, const PageGeometry& geometry, std::uint16_t page) {
  for (std::size_t i = 0; i < tab.search_hits.size(); ++i) {
    const SearchHit& hit = tab.search_hits[i];
    if (hit.page != page) continue;
    const ImU32 colour = i == tab.current_hit ? kCurrentHit : kOtherHit;
    for (const Rect& rect : hit.rects) {
      auto [min, max] = geometry.to_screen(rect);
      draw->AddRectFilled(ImVec2(min.x - 1, min.y - 1), ImVec2(max.x + 1, max.y + 1), colour, 1.0f);
    }
  }
}

// The page rectangle within the clip rectangle senses the pointer; with the
// hand tool it senses clicks only, so dragging scrolls the view instead.
Pointer interaction_area(std::uint16_t page, ImVec2 min, ImVec2 max, Tool tool) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImRect area(min, max);
  area.ClipWithFull(window->ClipRect);
  const ImGuiID id = window->GetID(static_cast<int>(page));
  Pointer pointer;
  pointer.position = ImGui::GetIO().MousePos;
  if (area.GetWidth() <= 0 || area.GetHeight() <= 0 || !ImGui::ItemAdd(area, id)) return pointer;
  note_item(fmt::format("page {}", page));
  bool hovered = false, held = false;
  const bool pressed = ImGui::ButtonBehavior(
      area, id, &hovered, &held,
      ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight | ImGuiButtonFlags_PressedOnClickRelease);
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const bool keyboard = pressed && g.NavActivateId == id;
  pointer.hovered = hovered;
  pointer.primary_down = held && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  const float threshold = tool == Tool::Hand ? -1.0f : kDragThreshold;
  pointer.dragging = tool != Tool::Hand && pointer.primary_down && ImGui::IsMouseDragging(ImGuiMouseButton_Left, threshold);
  // Whether this area was dragging in the last frame tells starts and stops.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID drag_key = ImHashStr("drag", 0, id);
  const bool was_dragging = storage->GetBool(drag_key, false);
  storage->SetBool(drag_key, pointer.dragging);
  pointer.drag_started = pointer.dragging && !was_dragging;
  pointer.drag_stopped = was_dragging && !pointer.dragging;
  if (pointer.dragging) pointer.press_origin = g.IO.MouseClickedPos[ImGuiMouseButton_Left];
  // A release ends a click only when the pointer stayed near the press: the
  // end of a drag (scrolling with the hand, say) is no click.
  const auto click_release = [threshold](ImGuiMouseButton button) {
    return ImGui::IsMouseReleased(button) && !ImGui::IsMouseDragPastThreshold(button, threshold);
  };
  pointer.primary_click = keyboard || (pressed && click_release(ImGuiMouseButton_Left));
  pointer.double_click =
      pressed && click_release(ImGuiMouseButton_Left) && g.IO.MouseClickedLastCount[ImGuiMouseButton_Left] == 2;
  // The same test that opens the context menu, so a secondary click while
  // another page menu is still open retargets the menu it reopens.
  pointer.secondary_click =
      ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup) && click_release(ImGuiMouseButton_Right);
  if (hovered || held || (pressed && !keyboard) || pointer.secondary_click) pointer.interaction = pointer.position;
  return pointer;
}

bool over_character(const DocumentTab& tab, const PageGeometry& geometry, std::uint16_t page, ImVec2 position) {
  const auto chars = tab.page_chars.find(page);
  if (chars == tab.page_chars.end()) return false;
  const ImVec2 point = geometry.to_pdf(position);
  for (const PageChar& c : chars->second)
    if (c.box && rect_contains(*c.box, point)) return true;
  return false;
}

void set_tool_cursor(const DocumentTab& tab, const PageGeometry& geometry, std::uint16_t page, Tool tool,
                     const Pointer& pointer, std::optional<PointerShape>& cursor) {
  switch (tool) {
    case Tool::Hand:
      cursor = ImGui::IsMouseDown(ImGuiMouseButton_Left) ? PointerShape::Grabbing : PointerShape::Grab;
      break;
    case Tool::SelectText:
      cursor = pointer.dragging || (tab.rotation == 0 && over_character(tab, geometry, page, pointer.position))
                   ? PointerShape::TextInput
                   : PointerShape::Arrow;
      break;
    case Tool::Snapshot: cursor = PointerShape::Crosshair; break;
    case Tool::AddNote: cursor = PointerShape::Cell; break;
  }
}

// Drags select from caret to caret, a double click selects a word, a click
// clears the selection.
void text_selection_input(DocumentTab& tab, std::uint16_t page, const PageGeometry& geometry,
                          const Pointer& pointer) {
  const ImVec2 p = geometry.to_pdf(*pointer.interaction);
  if (pointer.drag_started) {
    const ImVec2 o = pointer.press_origin ? geometry.to_pdf(*pointer.press_origin) : p;
    start_selection_drag(tab, page, o.x, o.y, p.x, p.y);
  } else if (pointer.dragging) {
    continue_selection_drag(tab, page, p.x, p.y);
  }
  if (pointer.double_click) {
    select_word_at(tab, page, p.x, p.y);
  } else if (pointer.primary_click) {
    tab.selection.reset();
  }
}

void paint_text_selection(ImDrawList* draw, const DocumentTab& tab, std::uint16_t page,
                          const PageGeometry& geometry) {
  if (!tab.selection || tab.selection->page != page || tab.selection->anchor == tab.selection->cursor ||
      tab.rotation != 0)
    return;
  const auto chars = tab.page_chars.find(page);
  if (chars == tab.page_chars.end()) return;
  const std::uint64_t start = std::min(tab.selection->anchor, tab.selection->cursor);
  const std::uint64_t end = std::max(tab.selection->anchor, tab.selection->cursor);
  for (const Rect& rect : selection_rects(chars->second, start, end)) {
    auto [min, max] = geometry.to_screen(rect);
    draw->AddRectFilled(min, max, kSelectionFill);
  }
}

PointerShape shape_of(SnapshotCursor cursor) {
  switch (cursor) {
    case SnapshotCursor::Crosshair: return PointerShape::Crosshair;
    case SnapshotCursor::Grabbing: return PointerShape::Grabbing;
    case SnapshotCursor::Grab: return PointerShape::Grab;
    case SnapshotCursor::ResizeNWSE: return PointerShape::ResizeNWSE;
    case SnapshotCursor::ResizeNESW: return PointerShape::ResizeNESW;
    case SnapshotCursor::ResizeEW: return PointerShape::ResizeEW;
    case SnapshotCursor::ResizeNS: return PointerShape::ResizeNS;
  }
  return PointerShape::Crosshair;
}

constexpr ImU32 kAreaFill = IM_COL32(31, 111, 198, 28);
constexpr ImU32 kAreaLine = IM_COL32(27, 110, 194, 255);

void paint_snapshot_area(ImDrawList* draw, const SnapshotArea& area, const PageBox& box) {
  const ImVec2 a(box.left + area.rect[0] * box.width, box.top + area.rect[1] * box.height);
  const ImVec2 c(box.left + area.rect[2] * box.width, box.top + area.rect[3] * box.height);
  draw->AddRectFilled(a, c, kAreaFill);
  draw->AddRect(a, c, kAreaLine, 0.0f, 0, 1.5f);
  if (area.state == SnapshotState::CopyRequested) {
    ImFont* font = ImGui::GetFont();
    const char* dots = "\xE2\x80\xA6";
    const ImVec2 size = font->CalcTextSizeA(18.0f, FLT_MAX, 0.0f, dots);
    draw->AddText(font, 18.0f, ImVec2((a.x + c.x - size.x) / 2, (a.y + c.y - size.y) / 2), kAreaLine, dots);
    return;
  }
  if (std::holds_alternative<SnapshotDrag::Drawing>(area.drag.state)) return;
  const float xs[3] = {a.x, (a.x + c.x) / 2, c.x};
  const float ys[3] = {a.y, (a.y + c.y) / 2, c.y};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (i == 1 && j == 1) continue;  // corners and edge midpoints only
      const ImVec2 lo(xs[i] - 3.5f, ys[j] - 3.5f), hi(xs[i] + 3.5f, ys[j] + 3.5f);
      draw->AddRectFilled(lo, hi, IM_COL32_WHITE, 1.0f);
      draw->AddRect(lo, hi, kAreaLine, 1.0f, 0, 1.2f);
    }
  }
}

void snapshot_tool(ImDrawList* draw, DocumentTab& tab, PageFrame& frame, std::uint16_t page,
                   const PageGeometry& geometry, const Pointer& pointer) {
  const PageBox box{geometry.min.x, geometry.min.y, geometry.max.x - geometry.min.x, geometry.max.y - geometry.min.y};
  SnapshotPointer input;
  input.hovered = pointer.hovered;
  input.position = std::array<float, 2>{pointer.position.x, pointer.position.y};
  input.primary_down = ImGui::IsMouseDown(ImGuiMouseButton_Left);
  input.drag_started = pointer.drag_started;
  input.dragging = pointer.dragging;
  input.drag_stopped = pointer.drag_stopped;
  input.primary_click = pointer.primary_click;
  if (pointer.interaction) input.interaction = std::array<float, 2>{pointer.interaction->x, pointer.interaction->y};
  if (pointer.press_origin) input.press_origin = std::array<float, 2>{pointer.press_origin->x, pointer.press_origin->y};
  if (std::optional<SnapshotCursor> cursor = snapshot_step(tab.snapshot, page, box, input))
    frame.cursor = shape_of(*cursor);
  if (tab.snapshot.state != SnapshotState::None && tab.snapshot.page == page) paint_snapshot_area(draw, tab.snapshot, box);
}

// The overlay and editing need an upright page whose fields have arrived.
std::optional<PageAction> form_fields(DocumentTab& tab, PageFrame& frame, std::uint16_t page,
                                      const PageGeometry& geometry, const Pointer& pointer) {
  return show_form_overlay(tab, frame, page, geometry, FieldPointer{pointer.position, pointer.primary_click});
}

// Notes react to hovering and clicks with any tool; the note tool places a new one.
std::optional<PageAction> notes_and_note_tool(const DocumentTab& tab, PageFrame& frame, std::uint16_t page,
                                              const PageGeometry& geometry, const Pointer& pointer) {
  const auto marks = tab.page_marks.find(page);
  const ImVec2 p = pointer.position;
  const bool inside = p.x >= geometry.min.x && p.x <= geometry.max.x && p.y >= geometry.min.y && p.y <= geometry.max.y;
  if (inside && marks != tab.page_marks.end()) {
    const ImVec2 point = geometry.to_pdf(p);
    for (auto mark = marks->second.rbegin(); mark != marks->second.rend(); ++mark) {
      if (mark->kind != MarkKind::Note) continue;
      bool hit = false;
      for (const Rect& rect : mark->rects) hit = hit || rect_contains(rect, point);
      if (!hit) continue;
      frame.cursor = PointerShape::PointingHand;
      // An open menu (the page's own context menu among them) would be
      // covered by the tooltip.
      if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        ImGui::SetTooltip("%s", note_tooltip(*mark).c_str());
      if (pointer.primary_click) return PageAction{PageAction::OpenNote{mark->annot_index, page}};
      return std::nullopt;
    }
  }
  if (frame.tool == Tool::AddNote && pointer.primary_click && pointer.interaction) {
    const ImVec2 point = geometry.to_pdf(*pointer.interaction);
    return PageAction{PageAction::AddNoteAt{point.x, point.y, page}};
  }
  return std::nullopt;
}

// The mark under the pointer at a secondary click, or none.
void set_context_target(DocumentTab& tab, std::uint16_t page, const PageGeometry& geometry, const Pointer& pointer) {
  tab.mark_menu_target = ContextMark{};
  if (tab.rotation != 0 || !pointer.interaction) return;
  const auto marks = tab.page_marks.find(page);
  if (marks == tab.page_marks.end()) return;
  const ImVec2 point = geometry.to_pdf(*pointer.interaction);
  for (auto mark = marks->second.rbegin(); mark != marks->second.rend(); ++mark) {
    for (const Rect& rect : mark->rects) {
      if (rect_contains(rect, point)) {
        tab.mark_menu_target = ContextMark{mark->annot_index, page, static_cast<std::uint8_t>(mark->kind)};
        return;
      }
    }
  }
}

PageMenuOutcome context_menu(DocumentTab& tab, PageFrame& frame, std::uint16_t page, const Pointer& pointer) {
  PageMenuOutcome outcome;
  ImGui::PushID(static_cast<int>(page));
  // Opened by the same secondary click that set the context target.
  if (pointer.secondary_click) ImGui::OpenPopup("page_menu");
  if (ImGui::BeginPopup("page_menu")) {
    PageMenuInputs inputs;
    inputs.tool = frame.tool;
    inputs.snapshot_copyable = frame.tool == Tool::Snapshot && tab.snapshot.state == SnapshotState::Present &&
                               tab.snapshot.page == page;
    if (tab.selection && tab.selection->page == page) inputs.selected_text = selection_text(tab);
    inputs.doc = tab.doc_id;
    inputs.page = page;
    if (tab.mark_menu_target && tab.mark_menu_target->kind != ContextMark::kNoMark &&
        tab.mark_menu_target->page == page)
      inputs.mark = tab.mark_menu_target;
    outcome = show_page_context_menu(inputs);
    ImGui::EndPopup();
  }
  ImGui::PopID();
  return outcome;
}

}  // namespace

ImVec2 PageGeometry::to_pdf(ImVec2 screen) const {
  const float rw = max.x - min.x, rh = max.y - min.y;
  return ImVec2((screen.x - min.x) / rw * size.width, size.height - (screen.y - min.y) / rh * size.height);
}

std::pair<ImVec2, ImVec2> PageGeometry::to_screen(const Rect& rect) const {
  const float sx = (max.x - min.x) / size.width, sy = (max.y - min.y) / size.height;
  return {ImVec2(min.x + rect.left * sx, min.y + (size.height - rect.top) * sy),
          ImVec2(min.x + rect.right * sx, min.y + (size.height - rect.bottom) * sy)};
}

bool rect_contains(const Rect& rect, ImVec2 p) {
  return rect.left <= p.x && p.x <= rect.right && rect.bottom <= p.y && p.y <= rect.top;
}

std::string note_tooltip(const MarkRecord& note) {
  std::string text;
  if (note.author) text = *note.author + "\n";
  text += note.contents && !note.contents->empty() ? *note.contents : "\xE2\x80\xA6";
  return text;
}

std::optional<PageAction> show_page(DocumentTab& tab, PageFrame& frame, std::uint16_t page, ImVec2 min, ImVec2 max) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const PageGeometry geometry{min, max, tab.page_sizes[page]};
  const bool upright = tab.rotation == 0;

  // 1-4 and 7: shadow, sheet, image; what the page needs from the worker (its
  // image at this size, marks, fields, and characters for the text tool).
  draw->AddRectFilled(ImVec2(min.x + 2, min.y + 2), ImVec2(max.x + 2, max.y + 2), kShadow);
  draw_page_image(draw, tab, page, min, max);
  frame.needs.push_back(PageNeeds{page, render_width_pixels(frame.pixels_per_point, max.x - min.x),
                                  frame.tool == Tool::SelectText && upright});

  // 5: search hits.
  if (upright) paint_search_hits(draw, tab, geometry, page);

  // 6: interaction area.
  const Pointer pointer = interaction_area(page, min, max, frame.tool);

  // 8: the tool's cursor.
  if (pointer.hovered) set_tool_cursor(tab, geometry, page, frame.tool, pointer, frame.cursor);

  // 9-10: text selection.
  if (frame.tool == Tool::SelectText && upright && tab.page_chars.contains(page) && pointer.interaction)
    text_selection_input(tab, page, geometry, pointer);
  paint_text_selection(draw, tab, page, geometry);

  // 11: snapshot tool.
  if (frame.tool == Tool::Snapshot) snapshot_tool(draw, tab, frame, page, geometry, pointer);

  // 12: form fields.
  std::optional<PageAction> form_action = form_fields(tab, frame, page, geometry, pointer);

  // 13: notes and the note tool.
  std::optional<PageAction> note_action;
  if (upright) note_action = notes_and_note_tool(tab, frame, page, geometry, pointer);

  // 14-15: context target and menu.
  if (pointer.secondary_click) set_context_target(tab, page, geometry, pointer);
  PageMenuOutcome menu = context_menu(tab, frame, page, pointer);

  // 16: the menu's action, else the note's, else the form's.
  if (menu.copy_snapshot) return PageAction{PageAction::CopySnapshot{}};
  if (menu.action) return menu.action;
  if (note_action) return note_action;
  return form_action;
}
