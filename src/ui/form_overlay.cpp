/*
 * Tints the fillable fields of an unrotated page and lets the user change them in place. For each
 * page and frame, show_form_overlay tints, then handles hover and click, then runs the editor or
 * option list of the field named by tab.field_edit. That edit is the state shared between the
 * steps: a click fills it, and the editor or list clears it when done. A change leaves as a
 * returned PageAction, and the field list itself is not altered here.
 */
#include "ui/form_overlay.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "ui/icons.h"
#include "ui/item_rects.h"
#include "ui/string_field.h"

namespace {

// The tint is a premultiplied colour; the toolkit blends straight alpha.
const ImU32 kFieldTint = straight_alpha(IM_COL32(28, 79, 154, 38));
constexpr float kEditorMinWidth = 120.0f;
constexpr float kListMinWidth = 140.0f;
constexpr float kListMaxHeight = 260.0f;
constexpr const char* kEmptyLabel = "\xE2\x80\x94";  // "—"

constexpr ImGuiWindowFlags kAreaFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_AlwaysAutoResize;


bool key_pressed(ImGuiKey key) {
  // An index below zero means the key has no mapping. Repeats are off, so a key held down counts
  // once.
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, false);
}

bool contains(ImVec2 min, ImVec2 max, ImVec2 p) { return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y; }

// The pointer is over this view and not over a window in front of it (the
// option list or editor of a field, a menu, a dialog): a field hidden under
// one of those shows neither its name nor its cursor.
bool pointer_over_view() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // Root windows are compared, so child windows of the view count as the view itself. No hovered
  // window at all also passes.
  return g.HoveredWindow == nullptr || g.HoveredWindow->RootWindow == ImGui::GetCurrentWindow()->RootWindow;
}

std::string area_name(const char* kind, std::uint16_t page, std::uint64_t annot_index) {
  // Page and annotation index make the name unique, as in "##kolom_3_7", so each field's window
  // keeps its own state.
  return fmt::format("##{}_{}_{}", kind, page, annot_index);
}

// Step 4: the field under the pointer shows its cursor and name, and a click
// on it starts its change.
std::optional<PageAction> hover_and_click(DocumentTab& tab, PageFrame& frame, std::uint16_t page,
                                          const PageGeometry& geometry, const std::vector<FormField>& fields,
                                          const FieldPointer& pointer) {
  const ImVec2 p = pointer.position;
  if (!contains(geometry.min, geometry.max, p) || !pointer_over_view()) return std::nullopt;
  // Searched from the back, because fields later in the list are tinted later and lie on top where
  // two overlap. Read-only fields are passed over, so they do not block one beneath them.
  const auto hit = std::find_if(fields.rbegin(), fields.rend(), [&](const FormField& field) {
    if (field.read_only) return false;
    auto [min, max] = geometry.to_screen(field.rect);
    return contains(min, max, p);
  });
  // With any other tool the fields stay tinted but do not react to the pointer.
  if (hit == fields.rend() || (frame.tool != Tool::Hand && frame.tool != Tool::SelectText)) return std::nullopt;
  const FormField& field = *hit;
  frame.cursor = std::holds_alternative<FormText>(field.value) ? PointerShape::TextInput : PointerShape::PointingHand;
  if (!field.name.empty()) ImGui::SetTooltip("%s", field.name.c_str());
  // While an earlier change is pending, cursor and tooltip still work but a click starts nothing.
  if (!pointer.primary_click || tab.field_change_pending) return std::nullopt;
  // The value is stored twice, as the text to edit and as the initial value, so that edit_text can
  // tell whether anything changed. The final false marks an edit whose editor has not been shown
  // yet.
  if (const auto* text = std::get_if<FormText>(&field.value)) {
    tab.field_edit = FieldEdit{text->value, text->value, field.annot_index, page, false};
  } else if (std::holds_alternative<FormChoice>(field.value)) {
    tab.field_edit = FieldEdit{"", "", field.annot_index, page, false};
  } else {
    // The remaining kind needs no editor: it toggles at once, and an edit open elsewhere is
    // dropped.
    tab.field_edit.reset();
    return PageAction{PageAction::FieldChange{EditToggle{}, field.annot_index, page}};
  }
  return std::nullopt;
}

std::optional<PageAction> edit_text(DocumentTab& tab, const FormText& text, const std::pair<ImVec2, ImVec2>& rect) {
  FieldEdit& edit = *tab.field_edit;
  const FieldEditorReport report =
      show_field_editor(area_name("kolom", edit.page, edit.annot_index), rect.first, rect.second, text.multiline,
                        edit.text, edit.focus_requested, text.password);
  const auto [enter, escape] = enter_escape_pressed();
  // Tested before the loss of focus, since Escape also ends the input and would otherwise send the
  // text.
  if (escape) {
    tab.field_edit.reset();  // the typed text is dropped
    return std::nullopt;
  }
  // Enter makes a new line in a multi-line field and must not finish the edit there.
  if (!report.lost_focus || (enter && text.multiline)) return std::nullopt;
  std::optional<PageAction> action;
  // Unchanged text gives no action. The action is built before the reset because `edit` refers to
  // the object that the reset destroys.
  if (edit.text != edit.initial_value)
    action = PageAction{PageAction::FieldChange{EditText{edit.text}, edit.annot_index, edit.page}};
  tab.field_edit.reset();
  return action;
}

std::optional<PageAction> choose_option(DocumentTab& tab, const FormChoice& choice,
                                        const std::pair<ImVec2, ImVec2>& rect) {
  FieldEdit& edit = *tab.field_edit;
  const ChoicePopupReport report =
      show_choice_popup(area_name("pilihan", edit.page, edit.annot_index), rect.first, rect.second, choice);
  if (report.chosen) {
    std::optional<PageAction> action;
    // Picking the option that is already selected closes the list without a change.
    if (choice.selected != report.chosen)
      action = PageAction{PageAction::FieldChange{EditChoose{*report.chosen}, edit.annot_index, edit.page}};
    tab.field_edit.reset();
    return action;
  }
  // The flag serves here as a sign that the list has been shown before. In the first frame it is
  // false, so a click outside only sets it; from the next frame on such a click closes the list.
  // Escape works from the start.
  if ((report.clicked_elsewhere && edit.focus_requested) || escape_pressed()) {
    tab.field_edit.reset();
  } else {
    edit.focus_requested = true;  // the click that opened the list does not close it
  }
  return std::nullopt;
}

}  // namespace

std::optional<PageAction> show_form_overlay(DocumentTab& tab, PageFrame& frame, std::uint16_t page,
                                            const PageGeometry& geometry, const FieldPointer& pointer) {
  // A rotated view gets neither tints nor editors; an open edit stays in the tab untouched.
  if (tab.rotation != 0) return std::nullopt;
  const auto listed = tab.form_fields.find(page);
  if (listed == tab.form_fields.end()) return std::nullopt;
  const std::vector<FormField>& fields = listed->second;

  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (const FormField& field : fields) {
    if (field.read_only) continue;
    auto [min, max] = geometry.to_screen(field.rect);
    draw->AddRectFilled(min, max, kFieldTint, 1.0f);
  }

  // This runs before the editor, so a click on another text or choice field of this page replaces
  // the edit first, and the old field's typed text is dropped, not sent.
  std::optional<PageAction> action = hover_and_click(tab, frame, page, geometry, fields, pointer);

  // An edit on another page is left for the call that handles that page.
  if (!tab.field_edit || tab.field_edit->page != page) return action;
  const auto edited = std::find_if(fields.begin(), fields.end(), [&](const FormField& field) {
    return field.annot_index == tab.field_edit->annot_index;
  });
  // When the list no longer holds the field, the edit is kept but no editor is drawn.
  if (edited == fields.end()) return action;
  const std::pair<ImVec2, ImVec2> rect = geometry.to_screen(edited->rect);
  // Returning the editor's result loses nothing: `action` is set only by a toggle, which clears
  // the edit, and that case has returned above.
  if (const auto* text = std::get_if<FormText>(&edited->value)) return edit_text(tab, *text, rect);
  if (const auto* choice = std::get_if<FormChoice>(&edited->value)) return choose_option(tab, *choice, rect);
  tab.field_edit.reset();  // the field under that index is a button now
  return action;
}

FieldEditorReport show_field_editor(const std::string& area, ImVec2 min, ImVec2 max, bool multiline,
                                    std::string& text, bool& focus_requested, bool password) {
  FieldEditorReport report;
  ImGui::SetNextWindowPos(min);
  // Without padding, border and the usual minimum size the window fits tightly around the input.
  // Begin takes these values up, so they are popped right after it and do not reach the content.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::Begin(area.c_str(), nullptr, kAreaFlags | ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar(3);

  // A field 40 wide still gets an editor 120 wide, which then reaches past the field's right edge.
  const float width = std::max(max.x - min.x, kEditorMinWidth);
  // A press elsewhere takes the focus when the button goes down, but a click
  // on another field replaces the edit only when it comes up: until then the
  // edit waits, so that text typed here is not sent for a field being left.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  // The mark lives in this window's storage, because it must last from the press to the release
  // some frames later.
  const ImGuiID waiting_key = ImGui::GetID("##left_by_a_press");
  // The focus is asked for once per edit; asking in each frame would take it back from whatever
  // the user clicks. The mark is cleared too, as the same field's window may hold one from an
  // earlier edit.
  if (!focus_requested) {
    ImGui::SetKeyboardFocusHere();
    focus_requested = true;
    storage->SetBool(waiting_key, false);
  }
  // The string keeps its terminator beyond size(); the field writes into its capacity.
  text.reserve(text.size() + 1);
  if (multiline) {
    const ImVec2 size(width, ImGui::GetTextLineHeight() * 3 + ImGui::GetStyle().FramePadding.y * 2);
    ImGui::InputTextMultiline("##field", text.data(), text.capacity() + 1, size, ImGuiInputTextFlags_CallbackResize,
                              grow_string, &text);
  } else {
    ImGui::SetNextItemWidth(width);
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize;
    if (password) flags |= ImGuiInputTextFlags_Password;
    ImGui::InputText("##field", text.data(), text.capacity() + 1, flags, grow_string, &text);
  }
  text.resize(std::strlen(text.c_str()));  // the field may have shortened it in place
  const bool button_down = ImGui::IsMouseDown(ImGuiMouseButton_Left);
  // Focus lost with the button up, by Tab for instance, is reported at once. With the button down
  // the report waits for the release.
  if (ImGui::IsItemDeactivated()) {
    if (button_down) {
      storage->SetBool(waiting_key, true);
    } else {
      report.lost_focus = true;
    }
  } else if (storage->GetBool(waiting_key, false) && !button_down) {
    // The button is up and the edit is still here, so hover_and_click, which ran earlier in the
    // frame, did not replace it. The edit can now end.
    storage->SetBool(waiting_key, false);
    report.lost_focus = true;
  }
  ImGui::End();
  return report;
}

ChoicePopupReport show_choice_popup(const std::string& area, ImVec2 min, ImVec2 max, const FormChoice& choice) {
  ChoicePopupReport report;
  const ImGuiStyle& style = ImGui::GetStyle();
  // The document view draws its pages without padding or spacing; the list
  // has the toolkit's own.
  const ImGuiStyle defaults;
  // The list hangs from the field's lower left corner.
  ImGui::SetNextWindowPos(ImVec2(min.x, max.y));
  // This is an ordinary window, so it borrows the background, border and rounding of a popup to
  // look like one.
  ImGui::PushStyleColor(ImGuiCol_WindowBg, style.Colors[ImGuiCol_PopupBg]);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, style.PopupBorderSize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, style.PopupRounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, defaults.WindowPadding);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, defaults.ItemSpacing);
  ImGui::Begin(area.c_str(), nullptr, kAreaFlags);
  report.chosen = show_choice_list(max.x - min.x, choice);
  // Popped only after the list, whose measuring and rows read the padding and spacing.
  ImGui::PopStyleVar(4);
  ImGui::PopStyleColor();
  // Read before End(), after which the current window is another one.
  const ImRect list = ImGui::GetCurrentWindow()->Rect();
  report.clicked_elsewhere = primary_clicked() && !list.Contains(ImGui::GetIO().MousePos);
  ImGui::End();
  return report;
}

std::optional<std::uint64_t> show_choice_list(float field_width, const FormChoice& choice) {
  const ImGuiStyle& style = ImGui::GetStyle();
  float widest = 0;
  for (const std::string& option : choice.options)
    widest = std::max(widest, ImGui::CalcTextSize(option.empty() ? kEmptyLabel : option.c_str()).x);
  // The line height with spacing counts a gap after each row, and the last gap is taken off. With
  // text 13 high and a gap of 4, ten rows need 166, while twenty need 336 and scroll.
  const float rows_height = choice.options.size() * ImGui::GetTextLineHeightWithSpacing() - style.ItemSpacing.y;
  const bool scrolls = rows_height > kListMaxHeight;
  // The list's frame, padding included, is as wide as the field, and at least 140.
  const float inner = std::max(field_width, kListMinWidth) - 2 * style.WindowPadding.x;
  // Room for the scroll bar is added to the widest label so that the bar does not cover it. With
  // padding 8, a field 100 wide gives an inner width of 124, but a label of 200 with a bar of 14
  // gives 214.
  const float width = std::max(inner, widest + (scrolls ? style.ScrollbarSize : 0));
  // Returns before the child window, because without rows the computed height is negative, which
  // ImGui would read as a distance from the lower edge.
  if (choice.options.empty()) {
    ImGui::Dummy(ImVec2(width, 0));
    return std::nullopt;
  }
  std::optional<std::uint64_t> chosen;
  ImGui::BeginChild("##options", ImVec2(width, std::min(rows_height, kListMaxHeight)), false);
  chosen = show_choice_options(choice);
  ImGui::EndChild();
  return chosen;
}

std::optional<std::uint64_t> show_choice_options(const FormChoice& choice) {
  std::optional<std::uint64_t> chosen;
  for (std::uint64_t i = 0; i < choice.options.size(); ++i) {
    const std::string& label = choice.options[i];
    // The rows share the label "##row", so the index tells them apart, even when two options have
    // the same text.
    ImGui::PushID(static_cast<int>(i));
    // The label is drawn as it is: "##" in an option is text, not an identity.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const char* shown = label.empty() ? kEmptyLabel : label.c_str();
    if (ImGui::Selectable("##row", choice.selected == i)) chosen = i;
    note_item(fmt::format("option {} {}", i, shown));
    // Drawn after the Selectable, so the text lies over its highlight.
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), shown);
    ImGui::PopID();
  }
  return chosen;
}

std::pair<bool, bool> enter_escape_pressed() {
  // Both Enter keys count, the main one and the one on the keypad.
  return {key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter), key_pressed(ImGuiKey_Escape)};
}

bool escape_pressed() { return key_pressed(ImGuiKey_Escape); }

bool primary_clicked() {
  // A click is counted at the release, and only if the pointer has not moved past the drag
  // threshold, so dragging does not close an open list.
  return ImGui::IsMouseReleased(ImGuiMouseButton_Left) && !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left);
}

// The edit does not record the kind of its field, so the kind is looked up in the page's current
// list. An open option list, or a field no longer listed, gives false.
bool editing_text_field(const DocumentTab& tab) {
  if (!tab.field_edit) return false;
  const auto listed = tab.form_fields.find(tab.field_edit->page);
  if (listed == tab.form_fields.end()) return false;
  for (const FormField& field : listed->second)
    if (field.annot_index == tab.field_edit->annot_index) return std::holds_alternative<FormText>(field.value);
  return false;
}
