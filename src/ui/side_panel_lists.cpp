// The Bookmarks and Comments lists of the side panel.
#include <fmt/format.h>
#include <imgui_internal.h>

#include "platform/glyph_set.h"
#include "ui/item_rects.h"
#include "ui/side_panel.h"
#include "ui/text_size.h"

namespace {

constexpr ImU32 kGrey = IM_COL32(106, 115, 125, 255);
constexpr ImU32 kCommentText = IM_COL32(31, 35, 40, 255);
constexpr ImU32 kNoteFill = IM_COL32(255, 246, 204, 255);
constexpr float kEmptyTextSize = 11.5f;
constexpr float kTitleSize = 12.5f;
constexpr float kHeaderSize = 11.0f;
constexpr float kContentsSize = 12.5f;
constexpr float kDepthGap = 12.0f;
const ImVec2 kCardMargin(4.0f, 3.0f);
constexpr float kCardRounding = 3.0f;
constexpr float kCardGap = 2.0f;

constexpr Text kNoBookmarks{"This document has no bookmarks.", "Dokumen ini tidak punya penanda."};
constexpr Text kUntitled{"(untitled)", "(tanpa judul)"};
constexpr Text kPageTip{"Page {}", "Halaman {}"};
constexpr Text kNoComments{
    "No comments yet. Add a note with the Note tool (N), or select text and right-click to highlight it.",
    "Belum ada komentar. Tambahkan catatan dengan alat Catatan (N), atau pilih teks lalu klik kanan untuk "
    "menstabilonya."};
constexpr Text kPageShort{"p. {}", "hlm. {}"};
constexpr Text kKindNames[] = {
    {"Highlight", "Stabilo"}, {"Underline", "Garis bawah"}, {"Strikethrough", "Coretan"}, {"Note", "Catatan"}};

// Text that wraps at the wrap position already set, else at the region's end.
void wrapped_label(const char* text, float points, ImU32 colour) {
  ScopedTextSize size(points);
  const bool own_wrap = ImGui::GetCurrentWindow()->DC.TextWrapPos < 0.0f;
  if (own_wrap) ImGui::PushTextWrapPos(0.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
  if (own_wrap) ImGui::PopTextWrapPos();
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string bookmark_title(const std::string& title) {
  std::size_t begin = 0, end = title.size();
  while (begin < end && is_space(title[begin])) ++begin;
  while (end > begin && is_space(title[end - 1])) --end;
  if (begin == end) return kUntitled.str();
  return title.substr(begin, end - begin);
}

std::string comment_card_header(const DocumentMark& entry) {
  const auto kind = static_cast<std::size_t>(entry.mark.kind);
  const std::string_view kind_name = kind < std::size(kKindNames) ? kKindNames[kind].get() : std::string_view();
  const std::string author =
      entry.mark.author && !entry.mark.author->empty() ? fmt::format(" · {}", *entry.mark.author) : std::string();
  return fmt::format("{} · {}{}", format_text(kPageShort, entry.page + 1), kind_name, author);
}

void show_bookmarks(const std::vector<OutlineEntry>& outline, std::optional<std::uint16_t>& clicked_page) {
  if (outline.empty()) {
    wrapped_label(kNoBookmarks.str().c_str(), kEmptyTextSize, kGrey);
    return;
  }
  if (ImGui::BeginChild("bookmarks", ImVec2(0, 0), false)) {
    // One line per entry: only the lines in view are built.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(outline.size()));
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        ImGui::PushID(i);
        show_bookmark_row(outline[static_cast<std::size_t>(i)], clicked_page);
        ImGui::PopID();
      }
    }
  }
  ImGui::EndChild();
}

void show_bookmark_row(const OutlineEntry& entry, std::optional<std::uint16_t>& clicked_page) {
  const std::string title = bookmark_title(entry.title);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + kDepthGap * static_cast<float>(entry.depth));
  bool pressed = false;
  {
    ScopedTextSize size(kTitleSize);
    const ImVec2 text = ImGui::CalcTextSize(title.c_str(), nullptr, false);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The title is drawn by hand: a "##" in it must not be read as an id.
    pressed = ImGui::Selectable("##bookmark", false, ImGuiSelectableFlags_None, ImVec2(std::max(text.x, 1.0f), 0));
    ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at,
                                        ImGui::GetColorU32(ImGuiCol_Text), title.c_str());
  }
  note_item("bookmark:" + title);
  if (!entry.page) return;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", format_text(kPageTip, *entry.page + 1).c_str());
  if (pressed) clicked_page = *entry.page;
}

void show_comment_cards(const std::vector<DocumentMark>& all_marks, std::optional<std::uint16_t>& clicked_page,
                        std::optional<NoteToOpen>& note_to_open) {
  if (all_marks.empty()) {
    wrapped_label(kNoComments.str().c_str(), kEmptyTextSize, kGrey);
    return;
  }
  if (!ImGui::BeginChild("comments", ImVec2(0, 0), false)) {
    ImGui::EndChild();
    return;
  }
  for (std::size_t i = 0; i < all_marks.size(); ++i) {
    const DocumentMark& entry = all_marks[i];
    const bool note = entry.mark.kind == MarkKind::Note;
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The fill goes under the text, which is laid out first to know its height.
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    ImGui::PushID(static_cast<int>(i));
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos(ImVec2(min.x + kCardMargin.x, min.y + kCardMargin.y));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(1.0f, width - 2 * kCardMargin.x));
    show_comment_card_body(comment_card_header(entry), entry.mark);
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const ImVec2 max(min.x + width, ImGui::GetItemRectMax().y + kCardMargin.y);
    draw->ChannelsSetCurrent(0);
    if (note) draw->AddRectFilled(min, max, kNoteFill, kCardRounding);
    draw->ChannelsMerge();
    ImGui::SetCursorScreenPos(min);
    const bool pressed = ImGui::InvisibleButton("##card", ImVec2(std::max(width, 1.0f), max.y - min.y));
    note_item(fmt::format("comment_card:{}", i));
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::PopID();
    ImGui::Dummy(ImVec2(0, kCardGap));
    if (pressed) {
      clicked_page = entry.page;
      if (note) note_to_open = NoteToOpen{entry.page, entry.mark.annot_index};
    }
  }
  ImGui::EndChild();
}

void show_comment_card_body(const std::string& header, const MarkRecord& mark) {
  request_glyphs(header);  // an author's name in any script
  wrapped_label(header.c_str(), kHeaderSize, kGrey);
  if (!mark.contents || mark.contents->empty()) return;
  request_glyphs(*mark.contents);
  wrapped_label(mark.contents->c_str(), kContentsSize, kCommentText);
}
