#pragma once
// What the password prompt's answer does.
#include <cstdint>

#include "app/app_state.h"

// A document asks for its password. A prompt shown for another document
// stays: this one waits its turn. A prompt for the same document (a retry)
// replaces the one it answers.
void ask_for_password(AppState& app, PasswordPrompt prompt);

// Whether the document's tab waits for the user to give its password.
bool waiting_for_password(const AppState& app, DocId doc);

// Whether a prompt waits for an answer. A prompt whose tab was closed
// meanwhile ends here: an answer would open a document no tab holds.
bool password_prompt_waiting(AppState& app);

enum class PasswordChoice : std::uint8_t { None, Open, Cancel };

// Open tries the password (an empty one too; the tab stays loading, and a
// wrong one brings a new prompt); Cancel closes the tab that waited for it.
void finish_password_prompt(AppState& app, PasswordChoice choice);
