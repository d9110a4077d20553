#pragma once
// Text fields that edit a std::string in place: pass the string's buffer
// (data(), capacity() + 1), ImGuiInputTextFlags_CallbackResize, this callback
// and the string as user data, and the field grows the string as it needs.
#include <imgui.h>

int grow_string(ImGuiInputTextCallbackData* data);

// Asks for the keyboard focus for the next item, the text field `id`, with
// all its text selected, so that typing replaces it. The toolkit keeps the
// cursor of a field's last edit when the focus comes back to it: that edit
// is forgotten here (or, while the field is being typed in, all is selected).
void focus_field_selected(ImGuiID id);
