#include "ui/page_context_menu.h"

#include <imgui.h>

#include "text.h"
#include "ui/shortcuts.h"

namespace {

constexpr Text kCopyArea{"Copy page selection", "Salin pilihan halaman"};
constexpr Text kCopy{"Copy", "Salin"};
constexpr Text kCopyPageText{"Copy this page's text", "Salin teks halaman ini"};
constexpr Text kHighlight{"Highlight", "Stabilo"};
constexpr Text kUnderline{"Underline", "Garis bawah"};
constexpr Text kStrikethrough{"Strikethrough", "Coret"};
constexpr Text kOpenNote{"Open note", "Buka catatan"};
constexpr Text kDeleteNote{"Delete note", "Hapus catatan"};
constexpr Text kRemoveHighlight{"Remove highlight", "Hapus stabilo"};
constexpr Text kRemoveUnderline{"Remove underline", "Hapus garis bawah"};
constexpr Text kRemoveStrikethrough{"Remove strikethrough", "Hapus coretan"};

}  // namespace

const std::array<HighlightColour, 4> kHighlightColours{{
    {{"Yellow", "Kuning"}, {255, 235, 59}},
    {{"Green", "Hijau"}, {140, 220, 110}},
    {{"Blue", "Biru"}, {120, 190, 250}},
    {{"Pink", "Merah muda"}, {248, 150, 190}},
}};

void show_highlight_colours(std::optional<PageAction>& result) {
  ImGui::TextUnformatted(kHighlight.str().c_str());
  for (std::size_t i = 0; i < kHighlightColours.size(); ++i) {
    const HighlightColour& colour = kHighlightColours[i];
    ImGui::SameLine();
    // The four buttons share the label "##swatch", so the index on the ID stack is what tells
    // their clicks apart.
    ImGui::PushID(static_cast<int>(i));
    const ImVec4 fill(colour.rgb[0] / 255.0f, colour.rgb[1] / 255.0f, colour.rgb[2] / 255.0f, 1.0f);
    // One fill for all three button states keeps the swatch showing its true colour while hovered
    // or pressed.
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
    if (ImGui::Button("##swatch", ImVec2(20, 16))) {
      result = PageAction{PageAction::AddMark{colour.rgb, MarkKind::Highlight}};
      // Unlike a menu item, a plain button does not close the popup it sits in.
      ImGui::CloseCurrentPopup();
    }
    ImGui::PopStyleColor(3);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", colour.name.str().c_str());
    ImGui::PopID();
  }
}

std::vector<PageMenuItem> page_menu_items(const PageMenuInputs& in) {
  using Kind = PageMenuItem::Kind;
  std::vector<PageMenuItem> items;
  const auto item = [&](const Text& label, std::string shortcut, bool enabled, PageMenuOutcome outcome) {
    items.push_back(PageMenuItem{Kind::Item, label.str(), std::move(shortcut), enabled, std::move(outcome)});
  };
  const auto act = [](PageAction action) { return PageMenuOutcome{std::move(action), false}; };
  const auto separator = [&] { items.push_back(PageMenuItem{Kind::Separator}); };
  if (in.tool == Tool::Snapshot) {
    item(kCopyArea, shortcut_text(UiAction::Copy), in.snapshot_copyable, PageMenuOutcome{std::nullopt, true});
    separator();
  }
  item(kCopy, shortcut_text(UiAction::Copy), in.selected_text.has_value(),
       in.selected_text ? act(PageAction{PageAction::CopySelectedText{*in.selected_text}}) : PageMenuOutcome{});
  item(kCopyPageText, "", true, act(PageAction{PageAction::CopyPageText{in.doc, in.page}}));
  if (in.selected_text) {
    separator();
    items.push_back(PageMenuItem{Kind::HighlightRow, kHighlight.str()});
    item(kUnderline, "", true, act(PageAction{PageAction::AddMark{std::nullopt, MarkKind::Underline}}));
    item(kStrikethrough, "", true, act(PageAction{PageAction::AddMark{std::nullopt, MarkKind::Strikeout}}));
  }
  if (in.mark) {
    separator();
    const PageAction remove{PageAction::RemoveMark{in.mark->annot_index, in.mark->page}};
    switch (static_cast<MarkKind>(in.mark->kind)) {
      case MarkKind::Note:
        item(kOpenNote, "", true, act(PageAction{PageAction::OpenNote{in.mark->annot_index, in.mark->page}}));
        item(kDeleteNote, "", true, act(remove));
        break;
      case MarkKind::Highlight: item(kRemoveHighlight, "", true, act(remove)); break;
      case MarkKind::Underline: item(kRemoveUnderline, "", true, act(remove)); break;
      case MarkKind::Strikeout: item(kRemoveStrikethrough, "", true, act(remove)); break;
    }
  }
  return items;
}

PageMenuOutcome show_page_context_menu(const PageMenuInputs& in) {
  PageMenuOutcome out;
  for (const PageMenuItem& row : page_menu_items(in)) {
    switch (row.kind) {
      case PageMenuItem::Kind::Separator: ImGui::Separator(); break;
      case PageMenuItem::Kind::HighlightRow: {
        std::optional<PageAction> swatch;
        show_highlight_colours(swatch);
        if (swatch) out = PageMenuOutcome{std::move(swatch), false};
        break;
      }
      case PageMenuItem::Kind::Item: {
        // A clicked item closes the menu; its outcome replaces any other.
        const char* shortcut = row.shortcut.empty() ? nullptr : row.shortcut.c_str();
        if (ImGui::MenuItem(row.label.c_str(), shortcut, false, row.enabled)) out = row.outcome;
        break;
      }
    }
  }
  return out;
}
