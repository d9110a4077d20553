/*
 * Asks for the password of an encrypted PDF and passes the user's answer on to the application.
 * The window draws the body, the body draws the button row, and the choice travels back up as
 * return values. The typed text and the retry flag live in the app's prompt, so this code keeps no
 * state of its own between frames.
 */
#include "ui/password_dialog.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/paths.h"
#include "platform/glyph_set.h"
#include "text.h"
#include "ui/central_panel.h"
#include "ui/dialog_window.h"
#include "ui/item_rects.h"

namespace {

// ImGui takes a window's identity from "###" on, so both languages name the same window and a
// language switch changes just the visible title.
constexpr Text kTitle{"PDF password###password_prompt", "Kata sandi PDF###password_prompt"};
constexpr Text kRetry{"Wrong password, try again.", "Kata sandi salah, coba lagi."};
constexpr Text kOpen{"Open", "Buka"};
constexpr Text kCancel{"Cancel", "Batal"};
constexpr ImU32 kRetryRed = IM_COL32(192, 59, 43, 255);

}  // namespace

PasswordChoice password_buttons() {
  PasswordChoice choice = PasswordChoice::None;
  if (ImGui::Button(kOpen.str().c_str())) choice = PasswordChoice::Open;
  note_item("password/Open");
  ImGui::SameLine();
  if (ImGui::Button(kCancel.str().c_str())) choice = PasswordChoice::Cancel;
  note_item("password/Cancel");
  return choice;
}

PasswordChoice show_password_dialog(const Path& path, std::string& password, bool retry) {
  const std::string name = path_to_text(file_name_of(path));
  request_glyphs(name);
  ImGui::TextUnformatted(name.c_str());
  if (retry) {
    ImGui::PushStyleColor(ImGuiCol_Text, kRetryRed);
    ImGui::TextUnformatted(kRetry.str().c_str());
    ImGui::PopStyleColor();
  }
  // The field keeps the keyboard while the prompt is up; it takes it back
  // only when nothing else is held, so a button being clicked keeps its press.
  if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(240);
  const bool entered = ImGui::InputText("##password", &password,
                                        ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue);
  note_item("password/field");
  const PasswordChoice choice = password_buttons();
  // Enter outranks the buttons: it yields Open whatever they returned in this frame.
  return entered ? PasswordChoice::Open : choice;
}

void show_password_window(AppState& app) {
  if (!password_prompt_waiting(app)) return;
  PasswordChoice choice = PasswordChoice::None;
  if (begin_dialog_window(kTitle.str(), nullptr, true)) {
    PasswordPrompt& prompt = *app.password_prompt;
    choice = show_password_dialog(prompt.path, prompt.password, prompt.retry);
  }
  // ImGui wants End for each Begin, even when the body was skipped, so it stays outside the
  // branch.
  ImGui::End();
  finish_password_prompt(app, choice);
}
