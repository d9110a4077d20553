#pragma once
// The central panel's document case: the document view of the active, ready
// tab, and carrying out the page action it returns.
#include "app/app_state.h"
#include "app/ui_context.h"
#include "platform/window_shell.h"
#include "ui/page_interaction.h"

void show_document_case(AppState& app, WindowFrame& frame);

// A page action whose tab has gone is dropped.
void carry_out_page_action(AppState& app, UiContext& ui, PageAction action);

// The author of a new note: the user-name variable (USERNAME, else USER)
// when it is valid UTF-8; an empty one is the empty author.
std::optional<std::string> new_note_author();
