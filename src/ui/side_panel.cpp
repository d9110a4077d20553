/*
 * Draws the side panel as an ImGui window at the left of the free area: a row of tabs, the chosen
 * list and a draggable right edge. The strip function reads the kept width, places the window and
 * reserves that width for what is laid out later, then draws contents and edge. A clicked page is
 * followed while the window is being built; a note to open is handed back and acted on after the
 * window has ended.
 */
#include "ui/side_panel.h"

#include <algorithm>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "app/navigation.h"
#include "app/note_editing.h"
#include "ui/item_rects.h"
#include "ui/panels.h"

namespace {

constexpr const char* kPanelName = "SidePanel";
constexpr float kEdgeWidth = 5.0f;  // the draggable strip along the right edge; inside the padding
constexpr Text kPagesTab{"Pages", "Halaman"};
constexpr Text kBookmarksTab{"Bookmarks", "Penanda"};
constexpr Text kCommentsTab{"Comments", "Komentar"};

// The width and the width at the start of a drag live with the toolkit's
// window, so they last as long as the window does.
ImGuiID width_key() { return ImHashStr("##width"); }
ImGuiID drag_start_key() { return ImHashStr("##drag_start"); }

// Before the panel's first Begin there is no window to hold a width, so the default applies.
float kept_width() {
  const ImGuiWindow* window = ImGui::FindWindowByName(kPanelName);
  const float width = window != nullptr ? window->StateStorage.GetFloat(width_key(), kSidePanelDefaultWidth)
                                        : kSidePanelDefaultWidth;
  return std::clamp(width, kSidePanelMinWidth, kSidePanelMaxWidth);
}

// Dragging the right edge sets the width for the next frame; the edge
// follows the pointer as far as the limits allow.
void resize_edge(ImGuiWindow* window, float width) {
  const ImRect rect(ImVec2(window->Pos.x + window->Size.x - kEdgeWidth, window->Pos.y),
                    ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y));
  const ImGuiID id = window->GetID("##resize_edge");
  // The edge lies in the window's padding, outside the contents' clip rectangle.
  ImGui::PushClipRect(window->Rect().Min, window->Rect().Max, false);
  ImGui::ItemAdd(rect, id);
  note_item("side_panel_edge");
  bool hovered = false, held = false;
  ImGui::ButtonBehavior(rect, id, &hovered, &held);
  // The width is recorded once, at the press. While held, the new width is that start plus the
  // pointer's whole distance from the press point: pressed at x 300 with width 240, a pointer at
  // 330 asks for 270. Adding to the current width each frame would count the same distance
  // repeatedly.
  if (ImGui::IsItemActivated()) window->StateStorage.SetFloat(drag_start_key(), width);
  if (held) {
    const ImGuiIO& io = ImGui::GetIO();
    const float start = window->StateStorage.GetFloat(drag_start_key(), width);
    width = std::clamp(start + io.MousePos.x - io.MouseClickedPos[ImGuiMouseButton_Left].x, kSidePanelMinWidth,
                       kSidePanelMaxWidth);
  }
  if (hovered || held) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  ImGui::PopClipRect();
  window->StateStorage.SetFloat(width_key(), width);
}

}  // namespace

std::string comments_tab_label(std::size_t mark_count) {
  if (mark_count == 0) return kCommentsTab.str();
  return fmt::format("{} ({})", kCommentsTab.get(), mark_count);
}

void show_side_panel_strip(AppState& app) {
  DocumentTab* tab = app.active();
  if (tab == nullptr || !tab->load_state.is_ready() || app.side_panel == kSidePanelClosed) return;
  const float width = kept_width();
  // Taken before the work offset grows below, so the panel covers the very strip it then reserves.
  const ImRect area = free_work_rect();
  ImGui::SetNextWindowPos(area.Min);
  ImGui::SetNextWindowSize(ImVec2(width, area.GetHeight()));
  // The central panel fills what is left to the right.
  static_cast<ImGuiViewportP*>(ImGui::GetMainViewport())->BuildWorkOffsetMin.x += width;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin(kPanelName, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoScrollWithMouse);
  // Begin has already read the rounding, so popping here keeps the square corners from reaching
  // windows opened by the contents.
  ImGui::PopStyleVar();
  // The contents change a copy, so the app's own value stays as it was until the window has ended.
  std::uint8_t side_panel = app.side_panel;
  const std::optional<NoteToOpen> note = show_side_panel(side_panel, *tab, app.thumbnail_requests);
  resize_edge(ImGui::GetCurrentWindow(), width);
  ImGui::End();
  app.side_panel = side_panel;
  if (note) open_note_editor(app, note->page, note->annot_index);
}

std::optional<NoteToOpen> show_side_panel(std::uint8_t& side_panel, DocumentTab& tab,
                                          std::vector<cmd::RenderPage>& thumbnail_requests) {
  // The tabs come first, so a click on one shows its list in the same frame.
  show_side_panel_tabs(side_panel, tab.all_marks);
  // A separator with 3 points on either side.
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  // The cursor already stands one item spacing below the last item; that spacing is taken back and
  // 3 points put in its place. With a spacing of 8 the cursor moves up by 5.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - spacing + 3.0f);
  ImGui::Separator();
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - spacing + 3.0f);

  std::optional<std::uint16_t> clicked_page;
  std::optional<NoteToOpen> note_to_open;
  switch (side_panel) {
    case static_cast<std::uint8_t>(SidePanelTab::Pages): show_page_thumbnails(tab, thumbnail_requests); break;
    case static_cast<std::uint8_t>(SidePanelTab::Bookmarks): show_bookmarks(tab.outline, clicked_page); break;
    case static_cast<std::uint8_t>(SidePanelTab::Comments):
      show_comment_cards(tab.all_marks, tab.comment_cards, clicked_page, note_to_open);
      break;
    // A value that matches no tab leaves the area under the separator empty.
    default: break;
  }
  if (clicked_page) go_to_page(tab, *clicked_page);
  return note_to_open;
}

void show_side_panel_tabs(std::uint8_t& side_panel, const std::vector<DocumentMark>& all_marks) {
  // The index of a label is the value stored in side_panel, so the order here must match the
  // SidePanelTab values that the switch in show_side_panel tests.
  const std::string labels[] = {kPagesTab.str(), kBookmarksTab.str(), comments_tab_label(all_marks.size())};
  const float right = ImGui::GetWindowContentRegionMax().x;
  for (std::uint8_t i = 0; i < 3; ++i) {
    const ImVec2 size = ImGui::CalcTextSize(labels[i].c_str());
    if (i > 0) {
      ImGui::SameLine();
      // With the right limit at 200 and the cursor at 150, a label 60 wide would end at 210 and
      // goes to the next line.
      if (ImGui::GetCursorPosX() + size.x > right) ImGui::NewLine();  // wraps in a narrow panel
    }
    ImGui::PushID(i);
    if (ImGui::Selectable(labels[i].c_str(), side_panel == i, ImGuiSelectableFlags_None, size)) side_panel = i;
    note_item(fmt::format("side_panel_tab:{}", i));
    ImGui::PopID();
  }
}
