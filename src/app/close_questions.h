#pragma once
// The question asked before tabs or the window close over unsaved marks:
// which documents it concerns, what it says, and what each answer does.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/ui_context.h"

// The documents whose unsaved marks the close would lose, in tab order: the
// one tab for a tab close, every unsaved tab for closing all or exiting.
std::vector<DocId> concerned_documents(const AppState& app, const PendingClose& close);

// The question of this frame. None while nothing is pending; when nothing is
// concerned any more (saved or closed meanwhile) the pending close ends here.
std::optional<std::string> unsaved_marks_question(AppState& app);

enum class UnsavedMarksChoice : std::uint8_t { None, Save, DontSave, Cancel };

// Carries out the answer in the frame it was given.
void finish_unsaved_marks(AppState& app, UiContext& ui, UnsavedMarksChoice choice);
