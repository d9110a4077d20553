#include "ui/page_context_menu.h"

#include <imgui.h>

#include "text.h"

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
    ImGui::PushID(static_cast<int>(i));
    const ImVec4 fill(colour.rgb[0] / 255.0f, colour.rgb[1] / 255.0f, colour.rgb[2] / 255.0f, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
    if (ImGui::Button("##swatch", ImVec2(20, 16))) {
      result = PageAction{PageAction::AddMark{colour.rgb, MarkKind::Highlight}};
      ImGui::CloseCurrentPopup();
    }
    ImGui::PopStyleColor(3);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", colour.name.str().c_str());
    ImGui::PopID();
  }
}

PageMenuOutcome show_page_context_menu(const PageMenuInputs& in) {
  PageMenuOutcome out;
  // Menu items close the popup themselves when clicked.
  if (in.tool == Tool::Snapshot) {
    if (ImGui::MenuItem(kCopyArea.str().c_str(), "Ctrl+C", false, in.snapshot_copyable)) out.copy_snapshot = true;
    ImGui::Separator();
  }
  if (ImGui::MenuItem(kCopy.str().c_str(), "Ctrl+C", false, in.selected_text.has_value()))
    out.action = PageAction{PageAction::CopySelectedText{*in.selected_text}};
  if (ImGui::MenuItem(kCopyPageText.str().c_str())) out.action = PageAction{PageAction::CopyPageText{in.doc, in.page}};
  if (in.selected_text) {
    ImGui::Separator();
    show_highlight_colours(out.action);
    if (ImGui::MenuItem(kUnderline.str().c_str()))
      out.action = PageAction{PageAction::AddMark{std::nullopt, MarkKind::Underline}};
    if (ImGui::MenuItem(kStrikethrough.str().c_str()))
      out.action = PageAction{PageAction::AddMark{std::nullopt, MarkKind::Strikeout}};
  }
  if (in.mark) {
    ImGui::Separator();
    const PageAction remove{PageAction::RemoveMark{in.mark->annot_index, in.mark->page}};
    switch (static_cast<MarkKind>(in.mark->kind)) {
      case MarkKind::Note:
        if (ImGui::MenuItem(kOpenNote.str().c_str()))
          out.action = PageAction{PageAction::OpenNote{in.mark->annot_index, in.mark->page}};
        if (ImGui::MenuItem(kDeleteNote.str().c_str())) out.action = remove;
        break;
      case MarkKind::Highlight:
        if (ImGui::MenuItem(kRemoveHighlight.str().c_str())) out.action = remove;
        break;
      case MarkKind::Underline:
        if (ImGui::MenuItem(kRemoveUnderline.str().c_str())) out.action = remove;
        break;
      case MarkKind::Strikeout:
        if (ImGui::MenuItem(kRemoveStrikethrough.str().c_str())) out.action = remove;
        break;
    }
  }
  return out;
}
