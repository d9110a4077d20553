/*
 * Places messages, a spinner and links by hand in the free area, measured anew in each frame, so
 * they follow the panel's size. Both failure views go through one wrapped, centred block, while
 * the start page stacks single centred lines. Nothing is kept between frames and no file is opened
 * here: the start page hands the clicked index to its caller, which must use it with the same
 * list.
 */
#include <cmath>
#include <string_view>

#include <imgui.h>

#include "app/paths.h"
#include "platform/fonts.h"
#include "platform/glyph_set.h"
#include "text.h"
#include "ui/central_panel.h"
#include "ui/shortcuts.h"
#include "ui/spinner.h"

namespace {

constexpr ImU32 rgb(int r, int g, int b) { return IM_COL32(r, g, b, 255); }

// Centres a block of text lines in the available area.
void centred_text(const std::string& text, ImU32 colour) {
  request_glyphs(text);  // names and system messages in any script
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // Leaves 20 on each side, so a width of 500 wraps at 460, but does not go below 100 in a very
  // narrow panel.
  const float wrap = std::max(100.0f, avail.x - 40.0f);
  const ImVec2 size = ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap);
  const ImVec2 start = ImGui::GetCursorPos();
  // The size was measured with the same wrap width as the drawing uses, so the block is truly
  // centred. Text larger than the area starts at its corner, which keeps the beginning visible.
  ImGui::SetCursorPos(ImVec2(start.x + std::max(0.0f, (avail.x - size.x) / 2),
                             start.y + std::max(0.0f, (avail.y - size.y) / 2)));
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  // ImGui expects the wrap position as an x coordinate in the window, not as a width, so the start
  // of the text is added.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void centred_line(const char* text, ImU32 colour, ImFont* font) {
  // The font is set before the measuring, because CalcTextSize uses the current one.
  if (font != nullptr) ImGui::PushFont(font);
  const float width = ImGui::CalcTextSize(text).x;
  const float avail = ImGui::GetContentRegionAvail().x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - width) / 2));
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
  if (font != nullptr) ImGui::PopFont();
}

}  // namespace

std::string file_name_of(const std::string& path) {
  // The last component as the tab titles see it: separators at the end and
  // "." components name nothing; a root or a path ending in ".." has no name.
  std::string_view rest = path;
  // Each further pass works on a shorter rest, so the loop ends. "/a/b/./" first loses its last
  // slash, then the "." component, and the second pass returns "b". "/" is emptied by the inner
  // loop and gives "".
  while (true) {
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    const std::size_t slash = rest.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (name == "." && slash != std::string_view::npos) {
      rest = rest.substr(0, slash);
      continue;
    }
    // A "." arrives here only when no slash stands before it.
    if (name == "." || name == "..") return "";
    return std::string(name);
  }
}

void show_engine_failure(const std::string& error_text) {
  static constexpr Text kFailure{"The PDF engine could not be loaded:\n{}", "Mesin PDF tidak bisa dimuat:\n{}"};
  // The error text is an argument and not part of the template, so braces in it are printed as
  // they are.
  centred_text(format_text(kFailure, error_text), rgb(192, 59, 43));
}

void show_open_failure(const std::string& text) { centred_text(text, rgb(192, 59, 43)); }

void show_loading_spinner() {
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float radius = ImGui::GetFontSize();
  const ImVec2 centre(origin.x + avail.x / 2, origin.y + avail.y / 2);
  draw_spinner(*ImGui::GetWindowDrawList(), centre,
               SpinnerLook{radius, radius * 0.2f, ImGui::GetColorU32(ImGuiCol_Text), 32});
  // Drawing into the draw list takes no room in the layout; this item claims the area.
  ImGui::Dummy(avail);
}

std::optional<std::size_t> show_start_page(const std::vector<std::string>& recent_files) {
  static constexpr Text kHint{"Open a PDF with File › Open ({}), or drag the file here.",
                              "Buka PDF lewat Berkas › Buka ({}), atau seret berkasnya ke sini."};
  static constexpr Text kRecent{"Recent files", "Terakhir dibuka"};
  const UiFonts& fonts = ui_fonts();
  ImGui::Dummy(ImVec2(0, ImGui::GetContentRegionAvail().y * 0.22f));
  centred_line("Quillora", rgb(31, 35, 40), fonts.title);
  centred_line(format_text(kHint, shortcut_text(UiAction::Open)).c_str(), rgb(106, 115, 125), nullptr);
  // Leaves before the heading, so it does not stand above an empty list.
  if (recent_files.empty()) return std::nullopt;
  ImGui::Dummy(ImVec2(0, 18));
  centred_line(kRecent.str().c_str(), rgb(27, 110, 194), fonts.bold);
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < recent_files.size(); ++i) {
    const std::string name = path_to_text(file_name_of(recent_files[i]));
    const std::string whole = path_to_text(recent_files[i]);
    request_glyphs(whole);  // the name and its tooltip, in any script
    // The rows all use the label "##link"; the index keeps their identities apart, also for two
    // files of the same name.
    ImGui::PushID(static_cast<int>(i));
    const ImVec2 size = ImGui::CalcTextSize(name.c_str());
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - size.x) / 2));
    // A hyperlink: link-coloured text that underlines on hover.
    ImGui::PushStyleColor(ImGuiCol_Text, rgb(27, 110, 194));
    // Transparent colours hide the background a Selectable paints when it is hovered or held.
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, IM_COL32(0, 0, 0, 0));
    // The position is taken first, because the Selectable moves the cursor on and the name is
    // drawn over it afterwards.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The Selectable is only the area to click. A width of 0 would make it fill the row, so an
    // empty name still gets 1.
    const bool pressed = ImGui::Selectable("##link", false, ImGuiSelectableFlags_None,
                                           ImVec2(std::max(size.x, 1.0f), size.y));
    const bool hovered = ImGui::IsItemHovered();
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), name.c_str());
    if (hovered) {
      ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, at.y + size.y), ImVec2(at.x + size.x, at.y + size.y),
                                          ImGui::GetColorU32(ImGuiCol_Text));
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      // The path goes through "%s" so that a percent sign in it is not read as a format.
      ImGui::SetTooltip("%s", whole.c_str());
    }
    ImGui::PopStyleColor(3);
    ImGui::PopID();
    // The loop goes on after a click, so the remaining rows are still drawn in this frame.
    if (pressed) clicked = i;
  }
  return clicked;
}
