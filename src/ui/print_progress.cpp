/*
 * Draws the strip that shows how far a print job has come and lets the user cancel it. The row
 * function checks the app's state and opens the panel, then the widgets are drawn from two page
 * counts. Cancel is only queued as an action here; whoever works through the action list carries
 * it out. The movement is computed from ImGui's clock, so no animation state is kept.
 */
#include "ui/print_progress.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "text.h"
#include "ui/item_rects.h"
#include "ui/panels.h"
#include "ui/spinner.h"

namespace {

constexpr Text kPrintingPage{"Printing page {} of {}", "Mencetak halaman {} dari {}"};
constexpr Text kCancel{"Cancel", "Batalkan"};
constexpr float kBarWidth = 220.0f;

// A spinner the height of a button.
void spinner() {
  const float size = ImGui::GetFrameHeight();
  spinner_item(size, SpinnerLook{size * 0.35f, size * 0.1f, ImGui::GetColorU32(ImGuiCol_Text)});
}

// The bar, with a pulse running over its fill and a small arc turning at its
// right end, so that it visibly moves between pages.
void animated_bar(float fraction, const std::string& text) {
  const ImVec2 size(kBarWidth, ImGui::GetFrameHeight());
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::ProgressBar(fraction, size, text.c_str());
  const float t = static_cast<float>(ImGui::GetTime());
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float filled = size.x * fraction;
  if (filled > 2) {
    // The pulse centre crosses the filled part once in 1.25 seconds and starts over. With half the
    // bar filled (110 points) it runs from 0 to 110.
    const float pulse = std::fmod(t * 0.8f, 1.0f) * filled;
    // A short fill gets a narrower pulse: 40 points filled give a half width of 10 instead of 18.
    // The rectangle below is cut at both ends of the fill.
    const float half = std::min(18.0f, filled / 4);
    draw->AddRectFilled(ImVec2(origin.x + std::max(pulse - half, 0.0f), origin.y + 1),
                        ImVec2(origin.x + std::min(pulse + half, filled), origin.y + size.y - 1),
                        IM_COL32(255, 255, 255, 48));
  }
  const ImVec2 centre(origin.x + size.x - size.y / 2, origin.y + size.y / 2);
  draw_spinner(*draw, centre, SpinnerLook{size.y * 0.22f, 1.5f, ImGui::GetColorU32(ImGuiCol_Text), 16, 4.0f});
}

}  // namespace

float print_fraction(std::uint64_t total, std::uint64_t done) {
  if (total == 0) return 0.0f;
  return std::min(static_cast<float>(done) / static_cast<float>(total), 1.0f);
}

std::string print_bar_text(std::uint64_t total, std::uint64_t done) {
  // The finished count is turned into the page in progress: 2 of 5 done reads as page 3, while 5
  // of 5 stays at 5.
  const std::uint64_t page = done < total ? done + 1 : total;
  return format_text(kPrintingPage, page, total);
}

void show_print_progress(std::uint64_t total, std::uint64_t done, std::vector<UiAction>& actions) {
  spinner();
  ImGui::SameLine();
  animated_bar(print_fraction(total, done), print_bar_text(total, done));
  ImGui::SameLine();
  const bool cancel = ImGui::Button(kCancel.str().c_str());
  note_item("print/Cancel");
  if (cancel) actions.emplace_back(UiAction::CancelPrint);
}

bool print_progress_row(const AppState& app, std::vector<UiAction>& actions) {
  if (!app.print_progress || app.full_screen) return false;
  begin_panel("##print_progress", false, PanelStyle{ImVec2(8, 3), IM_COL32(228, 239, 250, 255), 0});
  // The stored pair is (done, total), the parameters are (total, done), hence second before first.
  show_print_progress(app.print_progress->second, app.print_progress->first, actions);
  end_panel();
  return true;
}
