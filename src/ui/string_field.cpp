/*
 * Supports toolkit text fields that edit a std::string: one function resizes the string, the other
 * selects its text on focus.
 */
#include "ui/string_field.h"

#include <string>

#include <imgui_internal.h>

int grow_string(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<std::size_t>(data->BufTextLen));
    // Resizing may move the string's storage, so the field must be given the new address.
    data->Buf = text->data();
  }
  return 0;
}

void focus_field_selected(ImGuiID id) {
  ImGui::SetKeyboardFocusHere();
  ImGuiInputTextState* state = ImGui::GetInputTextState(id);
  if (state == nullptr) return;  // a fresh edit starts with everything selected
  if (ImGui::GetActiveID() == id) {
    state->SelectAll();
  } else {
    // With its id cleared, the kept state no longer matches the field, which therefore begins a
    // fresh edit.
    state->ID = 0;
  }
}
