/*
 * Shows the updater's state as a strip across the window and gathers the clicks in an
 * UpdateOutcomes. The row only sets flags, except that opening the download page and dismissing
 * take effect at once. show_update_banner_panel owns the strip: it skips it when there is nothing
 * to tell, draws the row, and acts on the flags after the window has ended.
 */
#include "ui/update_banner.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "app/updates.h"
#include "ui/item_rects.h"
#include "ui/update_widgets.h"
#include "version.h"

namespace {

constexpr Text kAvailable{"Quillora {} is available (you have {}).", "Quillora {} tersedia (Anda memakai {})."};
constexpr Text kOpenPage{"Open the download page", "Buka halaman unduhan"};
constexpr Text kDownloading{"Downloading Quillora {}…", "Mengunduh Quillora {}…"};
constexpr Text kReady{"Quillora {} is ready to install.", "Quillora {} siap dipasang."};
constexpr Text kUpdateNow{"Update now", "Perbarui sekarang"};
constexpr Text kBlocked{
    "Quillora {} is available, but the system's application control refuses its installer because it is not yet "
    "digitally signed. Version {} keeps working.",
    "Quillora {} tersedia, tetapi kontrol aplikasi sistem menolak pemasangnya karena belum ditandatangani digital. "
    "Versi {} tetap bisa dipakai."};
constexpr Text kWhatsNew{"What's new", "Apa yang baru"};
constexpr Text kLater{"Later", "Nanti"};

constexpr ImU32 kBannerFill = IM_COL32(228, 239, 250, 255);
const ImVec2 kBannerMargin(10, 5);

// Text sits higher than a button's caption by the frame padding; aligning it first puts both on
// one baseline.
void label(const std::string& text) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text.c_str());
}

}  // namespace

void show_update_banner(const std::vector<Notes>& changelog, const UpdateState& state, bool installer_started,
                        bool& dismissed, UpdateOutcomes& outcomes) {
  const std::string& v = state.version;
  switch (state.kind) {
    case UpdateState::Kind::Idle:
      // Returns before the shared buttons below, so an idle updater draws nothing, not even
      // "Later".
      return;
    case UpdateState::Kind::Available:
      label(format_text(kAvailable, v, APP_VERSION));
      ImGui::SameLine();
      if (ImGui::Button(kOpenPage.str().c_str())) open_download_page();
      break;
    case UpdateState::Kind::Downloading:
      spinner_row(format_text(kDownloading, v));
      // The spinner moves only if frames keep coming, so the flag travels up to the panel's return
      // value.
      outcomes.animating = true;
      break;
    case UpdateState::Kind::Ready:
      label(format_text(kReady, v));
      ImGui::SameLine();
      // One installer at a time over this copy: after a start (the window
      // may still be open, asking about unsaved marks) the button is done.
      if (strong_button(kUpdateNow.str(), !installer_started)) outcomes.install = true;
      note_item("banner/Update now");
      break;
    case UpdateState::Kind::Blocked:
      label(format_text(kBlocked, v, APP_VERSION));
      break;
  }
  // Without notes there is nothing to open, so the button is left out and "Later" moves up beside
  // the state's own content.
  if (!changelog.empty()) {
    ImGui::SameLine();
    if (ImGui::Button(kWhatsNew.str().c_str())) outcomes.whats_new = true;
  }
  ImGui::SameLine();
  if (ImGui::Button(kLater.str().c_str())) dismissed = true;
}

void show_update_banner_row(const std::vector<Notes>& changelog, const UpdateState& state, bool installer_started,
                            bool& dismissed, UpdateOutcomes& outcomes) {
  // The group makes the whole row count as a single item for the layout around it.
  ImGui::BeginGroup();
  show_update_banner(changelog, state, installer_started, dismissed, outcomes);
  ImGui::EndGroup();
}

bool show_update_banner_panel(AppState& app, UiContext& ui) {
  // The dismissal is checked before the state, so a banner put away stays hidden through later
  // state changes until the flag is cleared.
  if (app.update_banner_dismissed || app.update_state.kind == UpdateState::Kind::Idle) return false;
  UpdateOutcomes outcomes;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, kBannerMargin);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, kBannerFill);
  // One row of buttons and labels: its height is known before drawing.
  const float height = ImGui::GetFrameHeight() + 2 * kBannerMargin.y;
  // A side bar takes its strip out of the viewport's work area, so windows laid out from that area
  // afterwards start below it.
  ImGui::BeginViewportSideBar("##update_banner", ImGui::GetMainViewport(), ImGuiDir_Up, height,
                              ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                  ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
  // Begin has already taken these values, so they are popped before the row is drawn and do not
  // reach tooltips or other windows begun inside it.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  show_update_banner_row(app.changelog, app.update_state, app.installer_started, app.update_banner_dismissed,
                         outcomes);
  ImGui::End();
  // Handled after End, so the installer is not launched in the middle of drawing the strip.
  if (outcomes.whats_new) app.updates_dialog_open = true;
  if (outcomes.install) launch_installer(app, ui);
  return outcomes.animating;
}
