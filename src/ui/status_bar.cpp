/*
 * Builds the bar anew each frame from the active tab. Button clicks are only appended to
 * `actions`, while the page-number field works on the tab directly: it rewrites the field's text
 * and, on Enter, moves to the page. status_bar_row sets the spacing and padding that
 * show_status_bar and its helpers measure with, so it is the outer call. The part at the right
 * edge is measured before anything is drawn, because the left part is clipped to end before it.
 */
#include "ui/status_bar.h"

#include <algorithm>
#include <cctype>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/navigation.h"
#include "text.h"
#include "ui/icons.h"
#include "ui/item_rects.h"
#include "ui/right_part.h"
#include "ui/string_field.h"
#include "ui/text_size.h"
#include "ui/theme.h"
#include "ui/toolbar.h"

namespace {

using A = UiAction;

constexpr Text kFirst{"First page", "Halaman pertama"};
constexpr Text kPrevious{"Previous page", "Halaman sebelumnya"};
constexpr Text kNext{"Next page", "Halaman berikutnya"};
constexpr Text kLast{"Last page", "Halaman terakhir"};
constexpr Text kOfPages{" of {} ", " dari {} "};
constexpr Text kSingle{"Single page", "Satu halaman"};
constexpr Text kContinuous{"Continuous", "Bergulir"};
constexpr Text kFacing{"Facing", "Berhadapan"};
constexpr Text kContinuousFacing{"Continuous facing", "Berhadapan bergulir"};

void grey(const std::string& text) { centred_label(text.c_str(), 11.5f, kSecondaryText, kIconButtonSize); }

void separator() {
  ImGui::SameLine(0.0f, 6.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, at.y + 3), ImVec2(at.x, at.y + 23),
                                      ImGui::GetColorU32(ImGuiCol_Separator));
  ImGui::Dummy(ImVec2(1, 26));
  ImGui::SameLine(0.0f, 6.0f);
}

// The zoom, its separator and the four layout buttons.
float layout_buttons_width(float zoom) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // Mirrors what show_layout_buttons draws: four buttons with three spacings between them, then
  // separator() with 6 before it, 1 for itself and 6 after it, then the zoom in the size grey()
  // uses. With the spacing of 2 from status_bar_row that is 19 points besides the buttons and the
  // zoom text. A change on either side needs the same change on the other, or the part no longer
  // ends at the right edge.
  return 4 * kIconButtonSize + 3 * spacing + 6 + 1 + 6 + text_width(zoom_percent(zoom).c_str(), 11.5f);
}

// Same text and size as in show_version_label, so that the label fits the place kept for it.
float version_width() { return text_width(fmt::format("v{}", QUILLORA_VERSION).c_str(), 11.0f); }

void page_number_field(DocumentTab& tab, bool focus) {
  ImGui::SetNextItemWidth(44.0f);
  // Each tab's field is its own, and so is its text.
  const std::string label = fmt::format("##page{}", tab.doc_id);
  // Hashed with the ID stack in force here, so it equals the field's own id only while nothing is
  // pushed between this line and InputText.
  const ImGuiID id = ImGui::GetID(label.c_str());
  // Tab leaves the field as a click elsewhere does: the typing is dropped.
  // The field keeps Tab to itself (a completion flag without completion), so
  // the toolkit does not move the focus to the next field, here itself.
  if (ImGui::GetActiveID() == id && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab))) ImGui::ClearActiveID();
  // Has to come before the field is built, since the focus is requested for the next item.
  if (focus) focus_field_selected(id);
  // Without the focus the field shows the current page; with it, the typing.
  if (ImGui::GetActiveID() != id) tab.page_field = std::to_string(tab.current_page + 1);
  // With EnterReturnsTrue the result is true only on Enter, so the view does not jump while digits
  // are being typed.
  const bool enter = ImGui::InputText(label.c_str(), &tab.page_field, ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCompletion);
  note_item("page");
  if (enter) page_field_enter(tab, tab.page_field);
}

}  // namespace

std::string page_size_text(const DocumentTab& tab) {
  float width = 0, height = 0;
  if (tab.current_page < tab.page_sizes.size()) {
    // Page sizes are in points, 72 to the inch: 612 × 792 gives 8.50 × 11.00.
    width = tab.page_sizes[tab.current_page].width / 72.0f;
    height = tab.page_sizes[tab.current_page].height / 72.0f;
  }
  return fmt::format("{:.2f} × {:.2f} in", width, height);
}

std::optional<std::uint16_t> parse_page_number(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  // Skips a single plus. A lone "+" is then empty and gives none, as does "+ 5", whose inner space
  // is no digit.
  if (begin < end && text[begin] == '+') ++begin;
  if (begin == end) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    // Checked after each digit, so the value before the next one is at most 65535 and the product
    // stays far below the 32-bit limit. "65536" is refused at its last digit; "007" gives 7.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

void page_field_enter(DocumentTab& tab, const std::string& text) {
  const std::optional<std::uint16_t> number = parse_page_number(text);
  if (!number) return;
  // From the 1-based number to the 0-based index: 5 becomes 4. 0 is handled apart, as subtracting
  // 1 would wrap it to 65535.
  go_to_page(tab, *number == 0 ? 0 : static_cast<std::uint16_t>(*number - 1));
}

void show_version_label() {
  const std::string text = fmt::format("v{}", QUILLORA_VERSION);
  centred_label(text.c_str(), 11.0f, kSecondaryText, kIconButtonSize);
}

void show_layout_buttons(float zoom, PageLayout layout, std::vector<UiAction>& actions) {
  // Laid out from the right edge leftwards: the zoom, a separator, then the
  // four layouts, so that they read single … continuous facing.
  ImGui::SameLine();
  ImGui::SetCursorPosX(right_part_x(layout_buttons_width(zoom)));
  const std::pair<PageLayout, std::pair<IconId, const Text*>> buttons[] = {
      {PageLayout::Single, {IconId::SinglePage, &kSingle}},
      {PageLayout::Continuous, {IconId::Continuous, &kContinuous}},
      {PageLayout::Facing, {IconId::Facing, &kFacing}},
      {PageLayout::ContinuousFacing, {IconId::ContinuousFacing, &kContinuousFacing}},
  };
  bool first = true;
  for (const auto& [code, button] : buttons) {
    // Not before the first button: SameLine would put the cursor back behind the previous item and
    // undo the position just set.
    if (!first) ImGui::SameLine();
    first = false;
    // The button of the layout in use is drawn as selected; a click sends the layout's number
    // along with the action.
    if (paint_icon_button(button.first, button.second->get(), true, code == layout).clicked)
      actions.emplace_back(A::SetLayout, static_cast<std::uint8_t>(code));
  }
  separator();
  grey(zoom_percent(zoom));
  note_item("zoom");
}

void show_status_bar(std::vector<DocumentTab>& tabs, std::uint64_t active_tab, const std::string& status_text,
                     std::vector<UiAction>& actions, bool focus_page_number) {
  // An index past the end, such as 0 with no tabs open, gives no tab and so the short bar with the
  // status text and the version.
  DocumentTab* tab = active_tab < tabs.size() ? &tabs[active_tab] : nullptr;
  if (tab == nullptr || !tab->load_state.is_ready()) {
    const float width = version_width();
    {
      ClipBeforeRightPart clip(width);
      grey(status_text);
      note_item("status text");
    }
    ImGui::SameLine();
    ImGui::SetCursorPosX(right_part_x(width));
    show_version_label();
    note_item("version");
    return;
  }
  const std::size_t count = tab->page_count();
  const bool not_first = tab->current_page != 0;
  // Adding 1 on the left instead of subtracting it from `count` keeps a count of 0 from wrapping
  // round. With one page both flags are false and all four page buttons are disabled.
  const bool not_last = static_cast<std::size_t>(tab->current_page) + 1 < count;
  {
    // The layout buttons and the zoom keep their place at the right edge;
    // in a narrow window the status text (or more) is cut off instead.
    ClipBeforeRightPart clip(layout_buttons_width(tab->zoom));
    grey(page_size_text(*tab));
    separator();
    shortcut_button(actions, IconId::FirstPage, kFirst.get(), not_first, false, A::FirstPage);
    ImGui::SameLine();
    shortcut_button(actions, IconId::Previous, kPrevious.get(), not_first, false, A::PreviousPage);
    ImGui::SameLine();
    page_number_field(*tab, focus_page_number);
    ImGui::SameLine();
    // Lowers the bare text to the baseline of the framed field beside it.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(format_text(kOfPages, count).c_str());
    ImGui::SameLine();
    shortcut_button(actions, IconId::Next, kNext.get(), not_last, false, A::NextPage);
    ImGui::SameLine();
    shortcut_button(actions, IconId::LastPage, kLast.get(), not_last, false, A::LastPage);
    ImGui::SameLine(0.0f, 6.0f);
    shortcut_button(actions, IconId::Back, kBackLabel.get(), !tab->back_stack.empty(), false, A::Back);
    ImGui::SameLine();
    shortcut_button(actions, IconId::Forward, kForwardLabel.get(), !tab->forward_stack.empty(), false, A::Forward);
    separator();
    grey(status_text);
    note_item("status text");
  }
  // Outside the block above, so that the clip has ended and does not cut these buttons off.
  show_layout_buttons(tab->zoom, tab->layout, actions);
}

void status_bar_row(std::vector<DocumentTab>& tabs, std::uint64_t active_tab, const std::string& status_text,
                    std::vector<UiAction>& actions, bool focus_page_number) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, ImGui::GetStyle().ItemSpacing.y));
  // The padding makes a framed field as tall as an icon button: text height plus twice the padding
  // is kIconButtonSize. A font taller than the button gets 0 rather than a negative padding.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x,
                                                         std::max(0.0f, (kIconButtonSize - ImGui::GetFontSize()) / 2)));
  show_status_bar(tabs, active_tab, status_text, actions, focus_page_number);
  ImGui::PopStyleVar(2);
}
