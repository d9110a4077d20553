/*
 * Lays the tabs out by hand as filled cells that wrap onto further lines. show_tab_bar measures a
 * cell, paints it and places the cursor inside its margin, where show_tab_header adds the title
 * and the close mark. The tabs themselves are not changed here: a click on a title is appended to
 * `actions`, and one on a close mark sets `close_request`, both for the caller to act on.
 */
#include "ui/tab_bar.h"

#include <imgui.h>

#include "app/paths.h"
#include "text.h"
#include "ui/item_rects.h"
#include "ui/shortcuts.h"
#include "ui/text_size.h"

namespace {

constexpr Text kClose{"Close", "Tutup"};
constexpr float kTitleSize = 12.5f;
constexpr float kCloseSize = 10.0f;
const ImVec2 kMargin(8.0f, 3.0f);
constexpr float kSpacing = 2.0f;
constexpr const char* kCloseGlyph = "\u2716";

float text_height(float points) {
  ScopedTextSize size(points);
  return ImGui::GetTextLineHeight();
}

// A clickable text without a frame; true on a click.
bool text_button(const char* id, const char* text, float points, ImU32 colour) {
  // Taken before the button moves the cursor, so that the text lands exactly on the clickable
  // area.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 size(text_width(text, points), text_height(points));
  const bool clicked = ImGui::InvisibleButton(id, size);
  ScopedTextSize scoped(points);
  ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, colour, text);
  return clicked;
}

}  // namespace

// Used for measuring as well as drawing, so the cell's width includes the mark of unsaved changes.
std::string tab_label(const DocumentTab& tab) { return (tab.dirty ? "• " : "") + tab.title; }

void show_tab_header(const DocumentTab& tab, std::uint64_t index, std::vector<UiAction>& actions,
                     std::optional<std::uint64_t>& close_request) {
  const std::string label = tab_label(tab);
  if (text_button("##title", label.c_str(), kTitleSize, IM_COL32(31, 35, 40, 255)))
    actions.emplace_back(UiAction::SwitchDocument, 0, index);
  note_item(fmt::format("tab {}", index));
  // IsItemHovered asks about the last item, so this has to stay between the title and the close
  // mark. The "%s" keeps a percent sign in the path from being read as a format.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path_to_text(tab.path).c_str());
  ImGui::SameLine(0.0f, kSpacing);
  // The close mark is centred on the title's line.
  const float offset = (text_height(kTitleSize) - text_height(kCloseSize)) / 2;
  // With line heights of 12.5 and 10 the mark moves down by 1.25.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + offset);
  if (text_button("##close", kCloseGlyph, kCloseSize, IM_COL32(31, 35, 40, 255))) close_request = index;
  note_item(fmt::format("close {}", index));
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", with_shortcut(kClose.get(), UiAction::CloseTab).c_str());
}

void show_tab_bar(const std::vector<DocumentTab>& tabs, std::uint64_t active_tab, std::vector<UiAction>& actions,
                  std::optional<std::uint64_t>& close_request) {
  const float line = text_height(kTitleSize);
  const float height = line + 2 * kMargin.y;
  const float left = ImGui::GetCursorScreenPos().x;
  const float right = left + ImGui::GetContentRegionAvail().x;
  ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  // With a line from 0 to 300 and tabs 140 wide, the first starts at 0 and the second at 142,
  // ending at 282; the third would end at 424 and opens a new line. The first tab never wraps,
  // however wide it is.
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const std::string label = tab_label(tabs[i]);
    // Adds up what show_tab_header draws, margins included; the two must stay in step, or the text
    // leaves its fill.
    const float width = 2 * kMargin.x + text_width(label.c_str(), kTitleSize) + kSpacing +
                        text_width(kCloseGlyph, kCloseSize);
    // A tab that does not fit the rest of the line starts the next one.
    if (i > 0 && at.x + width > right) at = ImVec2(left, at.y + height + kSpacing);
    const ImU32 fill = i == active_tab ? IM_COL32(255, 255, 255, 255) : IM_COL32(201, 204, 208, 255);
    // Painted before the header, since later drawing lies on top.
    painter.AddRectFilled(at, ImVec2(at.x + width, at.y + height), fill, 3.0f, ImDrawFlags_RoundCornersTop);
    ImGui::SetCursorScreenPos(ImVec2(at.x + kMargin.x, at.y + kMargin.y));
    // Every header uses the ids "##title" and "##close"; the index keeps those of different tabs
    // apart.
    ImGui::PushID(static_cast<int>(i));
    show_tab_header(tabs[i], i, actions, close_request);
    ImGui::PopID();
    at.x += width + kSpacing;
  }
  // The bar's height follows the lines used.
  ImGui::SetCursorScreenPos(ImVec2(left, at.y));
  ImGui::Dummy(ImVec2(0, height));
}

void tab_bar_row(const std::vector<DocumentTab>& tabs, std::uint64_t active_tab, std::vector<UiAction>& actions,
                 std::optional<std::uint64_t>& close_request) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kSpacing, kSpacing));
  show_tab_bar(tabs, active_tab, actions, close_request);
  ImGui::PopStyleVar();
}
