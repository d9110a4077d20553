#pragma once
// Text fields that edit a std::string in place: pass the string's buffer
// (data(), capacity() + 1), ImGuiInputTextFlags_CallbackResize, this callback
// and the string as user data, and the field grows the string as it needs.
#include <imgui.h>

int grow_string(ImGuiInputTextCallbackData* data);
