/*
 * Lays out the find box as one row and turns Enter into a new search or a step through the hits.
 * The typed text, the case choice and the results live in the tab, and the note is derived from
 * them in each frame. find_box_width adds up the same sizes that show_find_box draws, so a change
 * to the row must be made in both.
 */
#include "ui/find_box.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/navigation.h"
#include "text.h"
#include "ui/icons.h"
#include "ui/item_rects.h"
#include "ui/spinner.h"
#include "ui/string_field.h"
#include "ui/text_size.h"
#include "ui/theme.h"

namespace {

constexpr Text kHint{"Find…", "Cari…"};
constexpr Text kPrevious{"Previous result", "Hasil sebelumnya"};
constexpr Text kNext{"Next result", "Hasil berikutnya"};
constexpr Text kMatchCase{"Match case", "Cocokkan huruf besar/kecil"};
constexpr Text kOf{"{} of {}", "{} dari {}"};
constexpr Text kNotFound{" not found", " tidak ditemukan"};

void small_spinner() {
  const float size = ImGui::GetTextLineHeight();
  spinner_item(size, SpinnerLook{size * 0.4f, 2.0f, kSecondaryText, 16});
}

}  // namespace

void find_field_enter(DocumentTab& tab, EngineClient& engine, bool backwards) {
  // The hits are compared by the query they answer, not by the last key typed: after an edit that
  // leaves the trimmed text equal, Enter still steps.
  if (tab.search_results_query && *tab.search_results_query == trimmed_query(tab.search_text)) {
    step_search_hit(tab, !backwards);  // nothing without hits
  } else {
    start_search(tab, engine);
  }
}

std::string find_result_note(const DocumentTab& tab) {
  if (tab.search_pending || !tab.search_results_query) return {};
  // current_hit counts from zero, so 1 with five hits reads "2 of 5".
  if (!tab.search_hits.empty()) return format_text(kOf, tab.current_hit + 1, tab.search_hits.size());
  // The gap after the closing quote comes from kNotFound, whose texts begin with a space.
  return fmt::format("\"{}\"{}", *tab.search_results_query, kNotFound.get());
}

float find_box_width(const DocumentTab& tab, float& note_width) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // A check box is a square of the frame height, a small inner gap and its label.
  const float check_box = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize("Aa").x;
  if (tab.search_pending) {
    note_width = ImGui::GetTextLineHeight();
  } else if (const std::string note = find_result_note(tab); !note.empty()) {
    // The note is drawn at 11.5, so it must be measured at that size; the scope has to last until
    // after the measuring.
    ScopedTextSize size(11.5f);
    note_width = ImGui::CalcTextSize(note.c_str()).x;
  } else {
    note_width = 0;
  }
  // The four gaps follow the field, each of the two buttons and the check box. The note comes
  // after the last one and is not counted.
  return 150.0f + spacing + 2 * kIconButtonSize + spacing + spacing + check_box + spacing;
}

void show_find_box(ToolbarState& state, DocumentTab& tab, float note_room) {
  ImGui::SetNextItemWidth(150.0f);
  // Each tab's field is its own: an edit never carries over to another tab.
  const std::string label = fmt::format("##find{}", tab.doc_id);
  // The identity is computed from the same label in the same window as the field below, or the
  // focus would go to nothing.
  if (state.focus_find) focus_field_selected(ImGui::GetID(label.c_str()));
  // Enter ends the edit; the field takes the focus back so typing goes on.
  const bool enter = ImGui::InputTextWithHint(label.c_str(), kHint.str().c_str(), &tab.search_text,
                                              ImGuiInputTextFlags_EnterReturnsTrue);
  note_item("find");
  if (enter) {
    find_field_enter(tab, state.engine, ImGui::GetIO().KeyShift);
    // The offset -1 means the item before this point, so this must stay ahead of the buttons.
    ImGui::SetKeyboardFocusHere(-1);
  }
  ImGui::SameLine();
  shortcut_button(state.actions, IconId::Previous, kPrevious.get(), true, false, UiAction::PreviousHit);
  ImGui::SameLine();
  shortcut_button(state.actions, IconId::Next, kNext.get(), true, false, UiAction::NextHit);
  ImGui::SameLine();
  ImGui::Checkbox("Aa", &tab.match_case);
  note_item("match case");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kMatchCase.str().c_str());
  ImGui::SameLine();
  // A note longer than the room the row has left is cut off.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Only the width is narrowed; top and bottom come from the window's own clip rectangle. Negative
  // room counts as 0, which hides the note entirely.
  ImGui::PushClipRect(ImVec2(at.x, ImGui::GetCurrentWindow()->ClipRect.Min.y),
                      ImVec2(at.x + std::max(0.0f, note_room), ImGui::GetCurrentWindow()->ClipRect.Max.y), true);
  if (tab.search_pending) {
    small_spinner();
  } else if (const std::string note = find_result_note(tab); !note.empty()) {
    centred_label(note.c_str(), 11.5f, kSecondaryText, kIconButtonSize);
  } else {
    // An empty item completes the row that SameLine() has continued when there is no note.
    ImGui::Dummy(ImVec2(0, 0));
  }
  ImGui::PopClipRect();
  note_item("find note");
}
