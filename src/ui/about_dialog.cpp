#include "ui/about_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>

#include "app/about.h"
#include "platform/browser.h"
#include "platform/embedded_assets.h"
#include "platform/fonts.h"
#include "platform/window_shell.h"
#include "ui/dialog_window.h"
#include "ui/item_rects.h"
#include "ui/label_grid.h"
#include "version.h"

namespace {

// ImGui takes the window's identity from "###about" alone, so the window stays the same one when
// the language changes its visible title.
constexpr Text kTitle{"About Quillora###about", "Tentang Quillora###about"};
constexpr Text kSubtitle{"PDF reader for Linux", "Pembaca PDF untuk Linux"};
constexpr Text kVersion{"Version", "Versi"};
constexpr Text kDeveloper{"Developer", "Pengembang"};
constexpr Text kWebsite{"Website", "Situs web"};
constexpr Text kEngine{"PDF engine", "Mesin PDF"};
constexpr ImU32 kNameColour = IM_COL32(31, 35, 40, 255);
constexpr ImU32 kLinkColour = IM_COL32(27, 110, 194, 255);
constexpr float kLogoBox = 72;

// Puts the next item of this width in the middle of the content width.
void centre_next(float width) {
  // With 300 available and a width of 100 the cursor moves right by 100. An item wider than the
  // room stays at the left edge instead of moving out of the window.
  const float avail = ImGui::GetContentRegionAvail().x;
  if (avail > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - width) / 2);
}

void centred_text(const std::string& text, ImU32 colour) {
  centre_next(ImGui::CalcTextSize(text.c_str()).x);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopStyleColor();
}

void website_link() {
  const std::string host = host_name_of(QUILLORA_WEB_HOST);
  ImGui::PushStyleColor(ImGuiCol_Text, kLinkColour);
  ImGui::TextUnformatted(host.c_str());
  ImGui::PopStyleColor();
  note_item("about/website");
  // Hover and click are asked of the item submitted last, so no other widget may come between the
  // host's text and these tests.
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) open_in_browser(home_page_of(QUILLORA_WEB_HOST));
}

}  // namespace

void show_about_header(const std::optional<Texture>& logo) {
  // An image without width or height is left out, which also keeps the divisions below from
  // dividing by zero.
  if (logo && logo->width() > 0 && logo->height() > 0) {
    // The smaller ratio fits both sides into the box and keeps the proportions: 144 by 72 gives
    // min(0.5, 1) and is drawn 72 by 36. A smaller logo is enlarged.
    const float scale =
        std::min(kLogoBox / static_cast<float>(logo->width()), kLogoBox / static_cast<float>(logo->height()));
    const ImVec2 size(static_cast<float>(logo->width()) * scale, static_cast<float>(logo->height()) * scale);
    centre_next(size.x);
    ImGui::Image(static_cast<ImTextureID>(logo->id()), size);
    note_item("about/logo");
  }
  // The title face holds the name's letters at a size near this one.
  ImFont* face = ui_fonts().title ? ui_fonts().title : ui_fonts().bold;
  if (face) ImGui::PushFont(face);
  // The window's scale multiplies the size of the face, hence the target of 24 is divided by a
  // face size.
  ImGui::SetWindowFontScale(24.0f / (face ? kTitleFontSize : kDefaultFontSize));
  centred_text("Quillora", kNameColour);
  // The scale belongs to the window and would enlarge the rest of the dialog if it were not set
  // back.
  ImGui::SetWindowFontScale(1.0f);
  if (face) ImGui::PopFont();
  centred_text(kSubtitle.str(), kLabelGrey);
}

void show_about_details(const std::string& installation_text) {
  show_label_grid({{kVersion.str(), installation_text},
                   {kDeveloper.str(), kMaker},
                   {kWebsite.str(), std::string(), website_link},
                   {kEngine.str(), fmt::format("PDFium {}", kEngineBuild)}},
                  18, 8);
}

void show_copyright_line() {
  // The system clock counts in UTC, so the year changes at midnight UTC, not at local midnight.
  const auto today =
      std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  centred_text(fmt::format("© {} {}", static_cast<int>(today.year()), kMaker), kLabelGrey);
}

void show_about_dialog(const std::optional<Texture>& logo, const std::string& installation_text) {
  show_about_header(logo);
  ImGui::Dummy(ImVec2(0, 10));
  show_about_details(installation_text);
  ImGui::Dummy(ImVec2(0, 8));
  show_copyright_line();
}

void load_about_logo(AppState& app, UiContext& ui) {
  if (app.about_logo) return;
  TextureMaker* maker = ui.texture_maker();
  if (maker == nullptr) return;
  const auto png = logo_png_data();
  const std::optional<RgbaPixels> pixels = decode_png(png.data(), png.size());
  // The sizes are checked before the casts below, where a negative one would turn into a huge
  // unsigned number.
  if (!pixels || pixels->width <= 0 || pixels->height <= 0) return;
  Texture texture = maker->create_texture(static_cast<std::uint32_t>(pixels->width),
                                          static_cast<std::uint32_t>(pixels->height), pixels->rgba.data());
  if (texture) app.about_logo = std::move(texture);
}

void show_about_window(AppState& app, UiContext& ui) {
  if (!app.about_open) return;
  // Done ahead of the window, so a logo made now already shows in this frame.
  load_about_logo(app, ui);
  bool open = true;
  // Whether this copy is installed can change while the program runs.
  if (begin_dialog_window(kTitle.str(), &open, true))
    show_about_dialog(app.about_logo, this_copy_version_text());
  // ImGui wants End() after every Begin(), also when the window reports that it has nothing to
  // draw.
  ImGui::End();
  if (!open) app.about_open = false;
}
