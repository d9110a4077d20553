/*
 * Asks what to do about unsaved marks for as long as unsaved_marks_question returns a text. The
 * button row's choice travels up through the body to show_unsaved_marks_window, which passes it to
 * finish_unsaved_marks in each frame the window is shown, None included.
 */
#include "ui/unsaved_marks_dialog.h"

#include <imgui.h>

#include "platform/glyph_set.h"
#include "text.h"
#include "ui/dialog_window.h"
#include "ui/item_rects.h"

namespace {

// Dear ImGui takes the window's identity from the part after "###", so both languages must share
// it or a language change would make a new window.
constexpr Text kTitle{"Unsaved marks###unsaved_marks", "Tanda belum disimpan###unsaved_marks"};
constexpr Text kSave{"Save", "Simpan"};
constexpr Text kDontSave{"Don't save", "Jangan simpan"};
constexpr Text kCancel{"Cancel", "Batal"};
constexpr float kContentWidth = 380;

}  // namespace

UnsavedMarksChoice unsaved_marks_buttons() {
  UnsavedMarksChoice choice = UnsavedMarksChoice::None;
  if (ImGui::Button(kSave.str().c_str())) choice = UnsavedMarksChoice::Save;
  note_item("unsaved/Save");
  ImGui::SameLine();
  if (ImGui::Button(kDontSave.str().c_str())) choice = UnsavedMarksChoice::DontSave;
  note_item("unsaved/Don't save");
  ImGui::SameLine();
  if (ImGui::Button(kCancel.str().c_str())) choice = UnsavedMarksChoice::Cancel;
  note_item("unsaved/Cancel");
  return choice;
}

UnsavedMarksChoice show_unsaved_marks_dialog(const std::string& message) {
  request_glyphs(message);  // it names a tab
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kContentWidth);
  ImGui::TextWrapped("%s", message.c_str());
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0, 10));
  return unsaved_marks_buttons();
}

void show_unsaved_marks_window(AppState& app, UiContext& ui) {
  const std::optional<std::string> message = unsaved_marks_question(app);
  if (!message) return;
  bool open = true;
  UnsavedMarksChoice choice = UnsavedMarksChoice::None;
  if (begin_dialog_window(kTitle.str(), &open, true, kContentWidth)) choice = show_unsaved_marks_dialog(*message);
  // End is due whatever begin_dialog_window returned.
  ImGui::End();
  // Closing the window without pressing a button counts as Cancel; a button pressed in the same
  // frame keeps its own answer.
  if (!open && choice == UnsavedMarksChoice::None) choice = UnsavedMarksChoice::Cancel;
  finish_unsaved_marks(app, ui, choice);
}
