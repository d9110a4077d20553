#pragma once
// The question about unsaved marks before tabs or the window close.
#include <string>

#include "app/app_state.h"
#include "app/close_questions.h"
#include "app/ui_context.h"

// The button row.
UnsavedMarksChoice unsaved_marks_buttons();
// The body: the question, wrapped, then the buttons.
UnsavedMarksChoice show_unsaved_marks_dialog(const std::string& message);
// The window while a close still concerns unsaved marks; its answer is
// carried out at once.
void show_unsaved_marks_window(AppState& app, UiContext& ui);
