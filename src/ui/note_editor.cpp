#include "ui/note_editor.h"

#include <imgui.h>

#include <cstring>

#include "text.h"
#include "ui/shortcuts.h"
#include "ui/string_field.h"
#include "utf8.h"

namespace {

constexpr Text kNewNote{"New note", "Catatan baru"};
constexpr Text kNote{"Note", "Catatan"};
constexpr Text kHeader{"Page {}{}", "Halaman {}{}"};
constexpr Text kHint{"Type the note…", "Tulis catatan…"};
constexpr Text kSave{"Save", "Simpan"};
constexpr Text kSaveTip{"{} then saves it into the PDF", "Lalu {} menyimpannya ke dalam PDF"};  // Save's chord
constexpr Text kDelete{"Delete", "Hapus"};
constexpr Text kCancel{"Cancel", "Batal"};
constexpr ImU32 kHeaderGrey = IM_COL32(106, 115, 125, 255);
constexpr ImU32 kHintGrey = IM_COL32(140, 146, 153, 255);


}  // namespace

std::string note_editor_header(std::uint16_t page, const std::optional<std::string>& author) {
  // Pages count from 0 inside and from 1 on screen: page 0 with author "X" gives "Page 1 · X".
  // Without an author the second placeholder gets an empty string.
  return format_text(kHeader, page + 1, author ? " · " + *author : std::string());
}

NoteEditorChoice show_note_editor_buttons(NoteEditor::Target target, const std::string& text) {
  NoteEditorChoice choice = NoteEditorChoice::None;
  const bool savable = !trim_unicode_space(text).empty();
  ImGui::BeginDisabled(!savable);
  if (ImGui::Button(kSave.str().c_str())) choice = NoteEditorChoice::Save;
  ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) && savable)
    ImGui::SetTooltip("%s", format_text(kSaveTip, shortcut_text(UiAction::Save)).c_str());
  if (target == NoteEditor::Target::Existing) {
    ImGui::SameLine();
    if (ImGui::Button(kDelete.str().c_str())) choice = NoteEditorChoice::Delete;
  }
  ImGui::SameLine();
  if (ImGui::Button(kCancel.str().c_str())) choice = NoteEditorChoice::Cancel;
  return choice;
}

NoteEditorChoice show_note_editor(std::uint16_t page, NoteEditor::Target target, std::string& text,
                                  const std::optional<std::string>& author) {
  ImGui::PushStyleColor(ImGuiCol_Text, kHeaderGrey);
  // The factor is relative to the current font size: at 16 it is 11.5 / 16, about 0.72. It holds
  // for the window until set back to 1.
  ImGui::SetWindowFontScale(11.5f / ImGui::GetFontSize());
  ImGui::TextUnformatted(note_editor_header(page, author).c_str());
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopStyleColor();

  if (target == NoteEditor::Target::New && text.empty()) ImGui::SetKeyboardFocusHere();
  const ImVec2 size(320, ImGui::GetTextLineHeight() * 6 + ImGui::GetStyle().FramePadding.y * 2);
  // Taken before the field moves the layout cursor on, because the hint is painted over the field
  // afterwards.
  const ImVec2 field_at = ImGui::GetCursorScreenPos();
  // The string keeps its terminator beyond size(); the field writes into its capacity.
  text.reserve(text.size() + 1);
  ImGui::InputTextMultiline("##note", text.data(), text.capacity() + 1, size, ImGuiInputTextFlags_CallbackResize,
                            grow_string, &text);
  text.resize(std::strlen(text.c_str()));  // the field may have shortened it in place
  if (text.empty()) {
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    ImGui::GetWindowDrawList()->AddText(ImVec2(field_at.x + pad.x, field_at.y + pad.y), kHintGrey,
                                        kHint.str().c_str());
  }
  ImGui::Dummy(ImVec2(0, 6));
  return show_note_editor_buttons(target, text);
}

void show_note_editor_window(AppState& app) {
  NoteEditor& editor = app.note_editor;
  if (!editor.is_open()) return;
  const bool is_new = editor.target == NoteEditor::Target::New;
  // One identity under either title.
  const std::string title = (is_new ? kNewNote : kNote).str() + "###note_editor";
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(340, 0), ImGuiCond_Always);
  bool open = true;
  NoteEditorChoice choice = NoteEditorChoice::None;
  if (ImGui::Begin(title.c_str(), &open,
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                       ImGuiWindowFlags_NoSavedSettings)) {
    choice = show_note_editor(editor.page, editor.target, editor.text, editor.author);
  }
  ImGui::End();
  // The title bar's close button clears open; that counts as Cancel unless a button was chosen in
  // the same frame.
  if (!open && choice == NoteEditorChoice::None) choice = NoteEditorChoice::Cancel;
  finish_note_editor(app, choice);
}
