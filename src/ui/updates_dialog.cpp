/*
 * Draws the Updates window and keeps it centred. show_updates_window places the window, lets
 * show_updates_dialog fill it, remembers the screen size it was placed for, and then acts on the
 * outcomes. The body has two shapes: with an idle updater just a spinner or the status text,
 * otherwise a heading, the release notes and the part that fits the state. changelog_size measures
 * what show_changelog draws, so the two must be changed together.
 */
#include "ui/updates_dialog.h"

#include <algorithm>
#include <cfloat>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/updates.h"
#include "platform/fonts.h"
#include "ui/item_rects.h"
#include "ui/update_widgets.h"
#include "version.h"

namespace {

// The part after "###" is the window's identity; it is equal in both languages, so the lookup by
// name below and the stored placement survive a language change.
constexpr Text kTitle{"Updates###updates_window", "Pembaruan###updates_window"};
constexpr Text kChecking{"Checking for updates…", "Memeriksa pembaruan…"};
constexpr Text kDownloading{"Downloading the update…", "Mengunduh pembaruan…"};
constexpr Text kHeading{"Quillora {} is available", "Quillora {} tersedia"};
constexpr Text kYouHave{"You have version {}.", "Anda memakai versi {}."};
constexpr Text kWhatsNew{"What's new", "Yang baru"};
constexpr Text kUpdateNow{"Update now", "Perbarui sekarang"};
constexpr Text kAdminNote{
    "The system may ask for administrator permission; Quillora closes and opens again when the update is done.",
    "Sistem mungkin meminta izin administrator; Quillora ditutup lalu dibuka kembali setelah pembaruan selesai."};
constexpr Text kRefused{"The system's application control refuses the installer because it is not yet digitally signed.",
                        "Kontrol aplikasi sistem menolak pemasangnya karena belum ditandatangani digital."};
constexpr Text kOpenPage{"Open the download page", "Buka halaman unduhan"};
constexpr Text kPortable{"This copy is portable: download the new version from the website.",
                         "Ini versi portabel: unduh versi barunya dari situs."};
constexpr Text kVersion{"Version {}", "Versi {}"};

// Also the wrap width of the body's longer texts, so they do not stretch a window that sizes
// itself to its content.
constexpr float kMinContentWidth = 420;
constexpr float kNotesMaxHeight = 260;
constexpr ImU32 kVersionColour = IM_COL32(27, 110, 194, 255);

const std::vector<std::string>& items_of(const Notes& notes) {
  return current_language() == Language::Indonesian ? notes.id : notes.en;
}

// Used for both measuring and drawing, so the measured width includes the bullet and its spaces.
std::string bullet(const std::string& item) { return "\u2022  " + item; }

// Text at another size of the current face: the baked faces come in the
// program's usual sizes only.
void sized_text(const std::string& text, float size, std::optional<ImU32> colour) {
  // The scale is relative to the default size. It is set back to 1 at the end, not to an earlier
  // value, so calls must not be nested inside another window scale.
  ImGui::SetWindowFontScale(size / kDefaultFontSize);
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
  ImGui::TextUnformatted(text.c_str());
  if (colour) ImGui::PopStyleColor();
  ImGui::SetWindowFontScale(1.0f);
}

void small_note(const std::string& text) {
  // The wrap position is counted from the window's left edge, hence the cursor's position is added
  // to the width.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kMinContentWidth);
  ImGui::SetWindowFontScale(11.5f / kDefaultFontSize);
  ImGui::PushStyleColor(ImGuiCol_Text, kUpdateSecondaryText);
  ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopStyleColor();
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopTextWrapPos();
}

// The notes' own size, so the scroll area is no taller than what it holds.
ImVec2 changelog_size(const std::vector<Notes>& changelog) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float line = ImGui::GetTextLineHeightWithSpacing();
  float height = 0, width = 0;
  for (const Notes& notes : changelog) {
    // Mirrors show_changelog: a gap of 4 with its item spacing, then the version line. With
    // spacing 4 and lines of 17, a version with three items takes 4 + 4 + 17 + 51 = 76.
    height += 4 + style.ItemSpacing.y + line;
    // The widest line decides, whether a version heading or an item, as the notes are drawn
    // without wrapping.
    width = std::max(width, ImGui::CalcTextSize(format_text(kVersion, notes.versi).c_str()).x);
    for (const std::string& item : items_of(notes)) {
      height += line;
      width = std::max(width, ImGui::CalcTextSize(bullet(item).c_str()).x);
    }
  }
  return ImVec2(width, height);
}

// The window's own storage keeps the size of the screen area it was centred in.
ImVec2 placed_for(const ImGuiWindow& window) {
  // A value that was never stored reads as 0, which differs from a real screen size and so leads
  // to centring again.
  return ImVec2(window.StateStorage.GetFloat(ImHashStr("##placed_w", 0, window.ID)),
                window.StateStorage.GetFloat(ImHashStr("##placed_h", 0, window.ID)));
}

// Uses the same two keys as placed_for; both are seeded with the window's ID.
void remember_placement(ImGuiWindow& window, ImVec2 screen) {
  window.StateStorage.SetFloat(ImHashStr("##placed_w", 0, window.ID), screen.x);
  window.StateStorage.SetFloat(ImHashStr("##placed_h", 0, window.ID), screen.y);
}

}  // namespace

void show_changelog(const std::vector<Notes>& changelog) {
  for (const Notes& notes : changelog) {
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PushStyleColor(ImGuiCol_Text, kVersionColour);
    ImGui::TextUnformatted(format_text(kVersion, notes.versi).c_str());
    ImGui::PopStyleColor();
    for (const std::string& item : items_of(notes)) ImGui::TextUnformatted(bullet(item).c_str());
  }
}

void show_checking_spinner() { spinner_row(kChecking.str()); }
void show_downloading_spinner() { spinner_row(kDownloading.str()); }

void show_updates_dialog(const std::vector<Notes>& changelog, bool check_running,
                         const std::optional<std::string>& status_text, const UpdateState& state,
                         bool installer_started, UpdateOutcomes& outcomes) {
  if (state.kind == UpdateState::Kind::Idle) {
    // A running check takes precedence over a status text left from before; with neither, the body
    // stays empty.
    if (check_running) {
      show_checking_spinner();
      outcomes.animating = true;
    } else if (status_text) {
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kMinContentWidth);
      ImGui::TextWrapped("%s", status_text->c_str());
      ImGui::PopTextWrapPos();
    }
    return;
  }
  // The bold face is pushed around sized_text, which only scales whatever font is current.
  if (ui_fonts().bold) ImGui::PushFont(ui_fonts().bold);
  sized_text(format_text(kHeading, state.version), 16.0f, kStrongText);
  if (ui_fonts().bold) ImGui::PopFont();
  ImGui::PushStyleColor(ImGuiCol_Text, kUpdateSecondaryText);
  ImGui::TextUnformatted(format_text(kYouHave, APP_VERSION).c_str());
  ImGui::PopStyleColor();
  ImGui::Dummy(ImVec2(0, 8));
  if (!changelog.empty()) {
    strong_label(kWhatsNew.str());
    const ImVec2 content = changelog_size(changelog);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Room for the scrollbar is counted even when none appears. With a bar of 14 and padding 8,
    // notes 500 wide give 530, while notes 300 wide give 330, which is raised to 420. The height
    // is capped instead: 400 of notes plus 16 becomes 260, and the rest scrolls.
    const ImVec2 size(std::max(kMinContentWidth, content.x + style.ScrollbarSize + 2 * style.WindowPadding.x),
                      std::min(kNotesMaxHeight, content.y + 2 * style.WindowPadding.y));
    ImGui::BeginChild("##release_notes", size);
    show_changelog(changelog);
    ImGui::EndChild();
  }
  ImGui::Dummy(ImVec2(0, 10));
  switch (state.kind) {
    // Idle has already returned above, so nothing is left to draw for it here.
    case UpdateState::Kind::Idle:
      break;
    case UpdateState::Kind::Downloading:
      show_downloading_spinner();
      outcomes.animating = true;
      break;
    case UpdateState::Kind::Ready:
      // Disabled once an installer was started, as in the banner; the click is only recorded here
      // and acted on after the window has ended.
      if (strong_button(kUpdateNow.str(), !installer_started)) outcomes.install = true;
      note_item("updates/Update now");
      small_note(kAdminNote.str());
      break;
    case UpdateState::Kind::Blocked:
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kMinContentWidth);
      ImGui::TextWrapped("%s", kRefused.str().c_str());
      ImGui::PopTextWrapPos();
      break;
    case UpdateState::Kind::Available:
      if (ImGui::Button(kOpenPage.str().c_str())) open_download_page();
      small_note(kPortable.str());
      break;
  }
}

bool show_updates_window(AppState& app, UiContext& ui) {
  if (!app.updates_dialog_open) return false;
  UpdateOutcomes outcomes;
  bool open = true;
  // Centred when it appears and when the screen area changes size; a change
  // of its content (a check's result, another language) leaves it in place.
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Looked up before Begin, because the position has to be settled before the window starts; it is
  // null until the window has been shown once.
  const ImGuiWindow* shown = ImGui::FindWindowByName(kTitle.str().c_str());
  // With no window yet, the current size stands in, so nothing counts as changed and the condition
  // for appearing does the centring.
  const ImVec2 placed = shown != nullptr ? placed_for(*shown) : viewport->Size;
  const bool screen_changed = placed.x != viewport->Size.x || placed.y != viewport->Size.y;
  // The pivot of one half on both axes puts the window's middle, not its corner, on the viewport's
  // centre.
  ImGui::SetNextWindowPos(viewport->GetCenter(), screen_changed ? ImGuiCond_Always : ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  const float padding = ImGui::GetStyle().WindowPadding.x;
  // The limits apply to the whole window, so both side paddings are added: with padding 8 the
  // least width is 436. The height and the upper limits stay free for the automatic resizing.
  ImGui::SetNextWindowSizeConstraints(ImVec2(kMinContentWidth + 2 * padding, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (ImGui::Begin(kTitle.str().c_str(), &open,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    show_updates_dialog(app.changelog, app.update_check_running, app.update_status_text, app.update_state,
                        app.installer_started, outcomes);
  }
  // Must stand between Begin and End, while this window is still the current one; it runs each
  // frame, so a change of screen size forces the position only once.
  remember_placement(*ImGui::GetCurrentWindow(), viewport->Size);
  ImGui::End();
  // The close button clears only the local flag, so the closing is carried over to the
  // application's state here.
  if (!open) app.updates_dialog_open = false;
  if (outcomes.install) launch_installer(app, ui);
  return outcomes.animating;
}
