#include "ui/toolbar.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <imgui.h>

#include "app/navigation.h"
#include "text.h"
#include "ui/find_box.h"
#include "ui/icons.h"
#include "ui/item_rects.h"
#include "ui/right_part.h"

namespace {

using A = UiAction;

constexpr Text kOpen{"Open (Ctrl+O)", "Buka (Ctrl+O)"};
constexpr Text kSaveCopy{"Save a copy as (Ctrl+Shift+S)", "Simpan salinan sebagai (Ctrl+Shift+S)"};
constexpr Text kPrint{"Print (Ctrl+P)", "Cetak (Ctrl+P)"};
constexpr Text kBack{"Back (Alt+←)", "Kembali (Alt+←)"};
constexpr Text kForward{"Forward (Alt+→)", "Maju (Alt+→)"};
constexpr Text kHand{"Hand tool (H)", "Alat tangan (H)"};
constexpr Text kSelect{"Select text (V) — drag over text, double-click for a word, then Ctrl+C",
                       "Pilih teks (V) — seret di atas teks, klik ganda untuk satu kata, lalu Ctrl+C"};
constexpr Text kSnapshot{
    "Snapshot (G) — drag a rectangle, adjust it, then right-click › Copy page selection (or Ctrl+C)",
    "Ambil gambar area (G) — seret kotak, sesuaikan, lalu klik kanan › Salin pilihan halaman (atau Ctrl+C)"};
constexpr Text kNote{"Add note (N) — click on the page where it goes",
                     "Tambah catatan (N) — klik di halaman tempat catatan diletakkan"};
constexpr Text kZoomOut{"Zoom out (Ctrl \u2212)", "Perkecil (Ctrl \u2212)"};
constexpr Text kZoomIn{"Zoom in (Ctrl +)", "Perbesar (Ctrl +)"};
constexpr Text kActual{"Actual size (Ctrl+1)", "Ukuran sebenarnya (Ctrl+1)"};
constexpr Text kFitWidth{"Fit width (Ctrl+2)", "Sesuaikan lebar (Ctrl+2)"};
constexpr Text kFitPage{"Fit page (Ctrl+0)", "Sesuaikan halaman (Ctrl+0)"};
constexpr Text kRotateLeft{"Rotate left (Ctrl+Shift \u2212)", "Putar ke kiri (Ctrl+Shift \u2212)"};
constexpr Text kRotateRight{"Rotate right (Ctrl+Shift +)", "Putar ke kanan (Ctrl+Shift +)"};
constexpr Text kSidePanel{"Side panel (F4)", "Panel samping (F4)"};
constexpr Text kFullScreen{"Full screen (F11)", "Layar penuh (F11)"};
constexpr Text kProperties{"Document properties (Ctrl+D)", "Properti dokumen (Ctrl+D)"};

UiAction tool_action(Tool t) { return UiAction(A::SetTool, static_cast<std::uint8_t>(t)); }

void separator() {
  ImGui::SameLine(0.0f, 6.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, at.y + 3), ImVec2(at.x, at.y + 23),
                                      ImGui::GetColorU32(ImGuiCol_Separator));
  ImGui::Dummy(ImVec2(1, 26));
  ImGui::SameLine(0.0f, 6.0f);
}

// The zoom box: the zoom in percent, and the preset steps in its list.
void zoom_box(DocumentTab& tab) {
  ImGui::SetNextItemWidth(68.0f);
  const bool open = ImGui::BeginCombo("##zoom", zoom_percent(tab.zoom).c_str());
  note_item("zoom box");
  if (open) {
    for (const ZoomPreset& preset : zoom_presets(tab)) {
      if (ImGui::Selectable(preset.label.c_str(), preset.selected)) choose_zoom_preset(tab, preset.step);
      note_item("zoom " + preset.label);
    }
    ImGui::EndCombo();
  }
}

}  // namespace

std::string zoom_percent(float zoom) { return fmt::format("{:.0f}%", zoom * 100.0f); }

void show_toolbar(ToolbarState& s) {
  std::vector<UiAction>& actions = s.actions;
  DocumentTab* tab = s.active();
  auto next = [] { ImGui::SameLine(); };
  // The find box and the properties button are laid out from the right edge:
  // in a narrow window the buttons on the left are cut off, not they. The
  // result note takes what room is left before the properties button.
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  float right_width = kIconButtonSize, note_room = 0;
  if (s.ready) {
    float note_width = 0;
    const float find_width = find_box_width(*tab, note_width);
    const float row = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
    note_room = std::min(note_width, std::max(0.0f, row - find_width - spacing - kIconButtonSize));
    right_width += find_width + note_room + spacing;
  }
  std::optional<ClipBeforeRightPart> clip(std::in_place, right_width);

  icon_toggle_button(actions, IconId::Open, kOpen.get(), true, false, A::Open);
  next();
  icon_toggle_button(actions, IconId::SaveCopy, kSaveCopy.get(), s.has_tab, false, A::SaveCopy);
  next();
  icon_toggle_button(actions, IconId::Print, kPrint.get(), s.ready && !s.printing, false, A::Print);
  separator();
  // The history buttons read the stacks whatever the tab's state.
  icon_toggle_button(actions, IconId::Back, kBack.get(), tab != nullptr && !tab->back_stack.empty(), false, A::Back);
  next();
  icon_toggle_button(actions, IconId::Forward, kForward.get(), tab != nullptr && !tab->forward_stack.empty(), false,
                     A::Forward);
  separator();
  icon_toggle_button(actions, IconId::HandTool, kHand.get(), true, s.tool == Tool::Hand, tool_action(Tool::Hand));
  next();
  icon_toggle_button(actions, IconId::SelectText, kSelect.get(), true, s.tool == Tool::SelectText,
                     tool_action(Tool::SelectText));
  next();
  icon_toggle_button(actions, IconId::Snapshot, kSnapshot.get(), true, s.tool == Tool::Snapshot,
                     tool_action(Tool::Snapshot));
  next();
  icon_toggle_button(actions, IconId::AddNote, kNote.get(), true, s.tool == Tool::AddNote,
                     tool_action(Tool::AddNote));
  separator();
  icon_toggle_button(actions, IconId::ZoomOut, kZoomOut.get(), s.ready, false, A::ZoomOut);
  next();
  if (s.ready) {
    zoom_box(*tab);
    next();
  }
  icon_toggle_button(actions, IconId::ZoomIn, kZoomIn.get(), s.ready, false, A::ZoomIn);
  next();
  icon_toggle_button(actions, IconId::ActualSize, kActual.get(), s.ready, false, A::ActualSize);
  next();
  icon_toggle_button(actions, IconId::FitWidth, kFitWidth.get(), s.ready, tab != nullptr && tab->fit == FitMode::Width,
                     A::FitWidth);
  next();
  icon_toggle_button(actions, IconId::FitPage, kFitPage.get(), s.ready, tab != nullptr && tab->fit == FitMode::Page,
                     A::FitPage);
  separator();
  icon_toggle_button(actions, IconId::RotateLeft, kRotateLeft.get(), s.ready, false, A::RotateLeft);
  next();
  icon_toggle_button(actions, IconId::RotateRight, kRotateRight.get(), s.ready, false, A::RotateRight);
  separator();
  icon_toggle_button(actions, IconId::SidePanelToggle, kSidePanel.get(), true, s.side_panel_open,
                     A::ToggleSidePanel);
  next();
  icon_toggle_button(actions, IconId::FullScreen, kFullScreen.get(), true, false, A::ToggleFullScreen);
  separator();
  clip.reset();
  if (s.ready) {
    ImGui::SetCursorPosX(std::min(ImGui::GetCursorPosX(), right_part_x(right_width)));
    show_find_box(s, *tab, note_room);
    next();
  }
  show_properties_button(s);
}

void show_properties_button(ToolbarState& s) {
  // The rest of the row, right to left: the button stands at the right end.
  ImGui::SetCursorPosX(right_part_x(kIconButtonSize));
  if (paint_icon_button(IconId::DocumentProperties, kProperties.get(), s.ready, false).clicked)
    s.actions.emplace_back(A::ShowProperties);
}

void toolbar_row(ToolbarState& state) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, ImGui::GetStyle().ItemSpacing.y));
  // Fields and boxes as tall as the buttons, so the row lines up.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x,
                                                         std::max(0.0f, (kIconButtonSize - ImGui::GetFontSize()) / 2)));
  show_toolbar(state);
  ImGui::PopStyleVar(2);
}
