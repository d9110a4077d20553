/*
 * Draws the toolbar as one row whose buttons are handed the shared action list together with the
 * UiAction they stand for. toolbar_row sets the spacing and frame height, then show_toolbar
 * measures the right-hand part, draws the left buttons under a clip, lifts the clip and places the
 * find box and the properties button. The zoom list is the exception to the action list: it
 * applies the chosen preset to the tab at once. The active tab is dereferenced wherever `ready` is
 * set, so a ready state must come with an active tab.
 */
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
#include "ui/shortcuts.h"

namespace {

using A = UiAction;

constexpr Text kOpen{"Open", "Buka"};
constexpr Text kSaveCopy{"Save a copy as", "Simpan salinan sebagai"};
constexpr Text kPrint{"Print", "Cetak"};
constexpr Text kHand{"Hand tool", "Alat tangan"};
// The tools' chords, then Copy's.
constexpr Text kSelect{"Select text ({}) — drag over text, double-click for a word, then {}",
                       "Pilih teks ({}) — seret di atas teks, klik ganda untuk satu kata, lalu {}"};
// The first placeholder takes the tool's own chord, the second Copy's; tool_button passes them in
// that order, so both languages must keep it.
constexpr Text kSnapshot{
    "Snapshot ({}) — drag a rectangle, adjust it, then right-click › Copy page selection (or {})",
    "Ambil gambar area ({}) — seret kotak, sesuaikan, lalu klik kanan › Salin pilihan halaman (atau {})"};
// Has a single placeholder, so the Copy chord that tool_button also passes has no place in this
// tip.
constexpr Text kNote{"Add note ({}) — click on the page where it goes",
                     "Tambah catatan ({}) — klik di halaman tempat catatan diletakkan"};
constexpr Text kZoomOut{"Zoom out", "Perkecil"};
constexpr Text kZoomIn{"Zoom in", "Perbesar"};
constexpr Text kActual{"Actual size", "Ukuran sebenarnya"};
constexpr Text kFitWidth{"Fit width", "Sesuaikan lebar"};
constexpr Text kFitPage{"Fit page", "Sesuaikan halaman"};
constexpr Text kRotateLeft{"Rotate left", "Putar ke kiri"};
constexpr Text kRotateRight{"Rotate right", "Putar ke kanan"};
constexpr Text kSidePanel{"Side panel", "Panel samping"};
constexpr Text kFullScreen{"Full screen", "Layar penuh"};
constexpr Text kProperties{"Document properties", "Properti dokumen"};

// The tool travels as the action's one-byte argument, so the values of Tool must fit in 0 to 255.
UiAction tool_action(Tool t) { return UiAction(A::SetTool, static_cast<std::uint8_t>(t)); }

// Drawing on the draw list does not move the cursor, so the dummy of 1 by 26 reserves the room;
// the line runs from 3 to 23, leaving 3 free at both ends. SameLine before and after keeps the row
// going, so callers need no next() around it.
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
    // EndCombo may be called only when BeginCombo returned true, hence inside the branch.
    ImGui::EndCombo();
  }
}

}  // namespace

// The zoom is a factor, not a percentage: 1.25 gives "125%", and 0.666 is rounded to "67%".
std::string zoom_percent(float zoom) { return fmt::format("{:.0f}%", zoom * 100.0f); }

void show_toolbar(ToolbarState& s) {
  std::vector<UiAction>& actions = s.actions;
  DocumentTab* tab = s.active();
  auto next = [] { ImGui::SameLine(); };
  // The find box and the properties button are laid out from the right edge:
  // in a narrow window the buttons on the left are cut off, not they. The
  // result note takes what room is left before the properties button.
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // Starts with the properties button alone, since that one is drawn even when no document is
  // ready.
  float right_width = kIconButtonSize, note_room = 0;
  if (s.ready) {
    float note_width = 0;
    // Also fills note_width with the room the result note would like; the next lines cut it to
    // what the row can give.
    const float find_width = find_box_width(*tab, note_width);
    const float row = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
    // With a row of 400, a find box of 300, spacing 2 and a button of 26, 72 remain, so a note of
    // 100 is cut to 72. In a row of 320 the remainder is -8, which becomes 0.
    note_room = std::min(note_width, std::max(0.0f, row - find_width - spacing - kIconButtonSize));
    right_width += find_width + note_room + spacing;
  }
  // Held in an optional so that reset() can end the clip partway through the function, before the
  // right part is drawn.
  std::optional<ClipBeforeRightPart> clip(std::in_place, right_width);

  shortcut_button(actions, IconId::Open, kOpen.get(), true, false, A::Open);
  next();
  shortcut_button(actions, IconId::SaveCopy, kSaveCopy.get(), s.has_tab, false, A::SaveCopy);
  next();
  // Printing needs a ready document and no print under way, while saving a copy asks only for a
  // tab.
  shortcut_button(actions, IconId::Print, kPrint.get(), s.ready && !s.printing, false, A::Print);
  separator();
  // The history buttons read the stacks whatever the tab's state.
  shortcut_button(actions, IconId::Back, kBackLabel.get(), tab != nullptr && !tab->back_stack.empty(), false, A::Back);
  next();
  shortcut_button(actions, IconId::Forward, kForwardLabel.get(), tab != nullptr && !tab->forward_stack.empty(), false,
                  A::Forward);
  separator();
  // A tool's tooltip names its chord, and Copy's where copying follows.
  auto tool_button = [&](IconId icon, const Text& tip, Tool t) {
    // The same action supplies the chord in the tooltip and the button's effect, so the two cannot
    // drift apart.
    const UiAction action = tool_action(t);
    const std::string tooltip = format_text(tip, shortcut_text(action), shortcut_text(A::Copy));
    icon_toggle_button(actions, icon, tooltip, true, s.tool == t, action);
  };
  // The hand tool's tip has no placeholders, so it goes through shortcut_button instead of
  // tool_button.
  shortcut_button(actions, IconId::HandTool, kHand.get(), true, s.tool == Tool::Hand, tool_action(Tool::Hand));
  next();
  tool_button(IconId::SelectText, kSelect, Tool::SelectText);
  next();
  tool_button(IconId::Snapshot, kSnapshot, Tool::Snapshot);
  next();
  tool_button(IconId::AddNote, kNote, Tool::AddNote);
  separator();
  shortcut_button(actions, IconId::ZoomOut, kZoomOut.get(), s.ready, false, A::ZoomOut);
  next();
  // The box reads the tab's zoom, so it is left out until the document is ready; the two zoom
  // buttons then stand side by side.
  if (s.ready) {
    zoom_box(*tab);
    next();
  }
  shortcut_button(actions, IconId::ZoomIn, kZoomIn.get(), s.ready, false, A::ZoomIn);
  next();
  shortcut_button(actions, IconId::ActualSize, kActual.get(), s.ready, false, A::ActualSize);
  next();
  // The fit buttons show as pressed while the tab's fit mode is theirs; the null check comes first
  // because there may be no tab.
  shortcut_button(actions, IconId::FitWidth, kFitWidth.get(), s.ready, tab != nullptr && tab->fit == FitMode::Width,
                  A::FitWidth);
  next();
  shortcut_button(actions, IconId::FitPage, kFitPage.get(), s.ready, tab != nullptr && tab->fit == FitMode::Page,
                  A::FitPage);
  separator();
  shortcut_button(actions, IconId::RotateLeft, kRotateLeft.get(), s.ready, false, A::RotateLeft);
  next();
  shortcut_button(actions, IconId::RotateRight, kRotateRight.get(), s.ready, false, A::RotateRight);
  separator();
  shortcut_button(actions, IconId::SidePanelToggle, kSidePanel.get(), true, s.side_panel_open,
                  A::ToggleSidePanel);
  next();
  shortcut_button(actions, IconId::FullScreen, kFullScreen.get(), true, false, A::ToggleFullScreen);
  separator();
  // Must come before the right part, which would otherwise be clipped away along with the
  // overflowing buttons.
  clip.reset();
  if (s.ready) {
    // Moves the cursor only to the left. With the right part due at 500, a cursor at 700 is pulled
    // back over the clipped buttons; with it due at 900, the cursor stays at 700 and the find box
    // follows the buttons directly.
    ImGui::SetCursorPosX(std::min(ImGui::GetCursorPosX(), right_part_x(right_width)));
    show_find_box(s, *tab, note_room);
    next();
  }
  show_properties_button(s);
}

void show_properties_button(ToolbarState& s) {
  // The rest of the row, right to left: the button stands at the right end.
  ImGui::SetCursorPosX(right_part_x(kIconButtonSize));
  const std::string tooltip = with_shortcut(kProperties.get(), A::ShowProperties);
  // This button only reports its click, so the action is added here; it is disabled until a
  // document is ready.
  if (paint_icon_button(IconId::DocumentProperties, tooltip, s.ready, false).clicked)
    s.actions.emplace_back(A::ShowProperties);
}

void toolbar_row(ToolbarState& state) {
  // Pushed before show_toolbar runs, because that function reads the horizontal spacing to work
  // out widths.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, ImGui::GetStyle().ItemSpacing.y));
  // Fields and boxes as tall as the buttons, so the row lines up.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x,
                                                         std::max(0.0f, (kIconButtonSize - ImGui::GetFontSize()) / 2)));
  show_toolbar(state);
  // Takes back both pushes above; the count must follow if another style variable is added.
  ImGui::PopStyleVar(2);
}
