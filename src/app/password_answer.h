#pragma once
// What the password prompt's answer does.
#include <cstdint>

#include "app/app_state.h"

// Whether a prompt waits for an answer. A prompt whose tab was closed
// meanwhile ends here: an answer would open a document no tab holds.
bool password_prompt_waiting(AppState& app);

enum class PasswordChoice : std::uint8_t { None, Open, Cancel };

// Open tries the password (an empty one too; the tab stays loading, and a
// wrong one brings a new prompt); Cancel closes the tab that waited for it.
void finish_password_prompt(AppState& app, PasswordChoice choice);
