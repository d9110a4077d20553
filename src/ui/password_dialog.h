#pragma once
// The password prompt for an encrypted document.
#include <string>

#include "app/app_state.h"
#include "app/password_answer.h"

// The button row.
PasswordChoice password_buttons();
// The body: the file's name, the retry notice, the masked field (Enter
// counts as Open) and the buttons. `password` is edited in place.
PasswordChoice show_password_dialog(const Path& path, std::string& password, bool retry);
// The window while a prompt is waiting; its answer is carried out at once.
void show_password_window(AppState& app);
