// The Bookmarks and Comments lists of the side panel.
#include <algorithm>
#include <cmath>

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

namespace {

// The height of a card as it is laid out: its margins around the header and,
// when there is one, the contents, both wrapped at the card's inner width.
float comment_card_height(const DocumentMark& entry, float width) {
  const float wrap = std::max(1.0f, width - 2 * kCardMargin.x);
  const std::string header = comment_card_header(entry);
  float height;
  {
    ScopedTextSize size(kHeaderSize);
    height = ImGui::CalcTextSize(header.c_str(), nullptr, false, wrap).y;
  }
  if (entry.mark.contents && !entry.mark.contents->empty()) {
    ScopedTextSize size(kContentsSize);
    height += ImGui::GetStyle().ItemSpacing.y +
              ImGui::CalcTextSize(entry.mark.contents->c_str(), nullptr, false, wrap).y;
  }
  return height + 2 * kCardMargin.y;
}

// Lays every card out again only when the list, the width, the text size,
// the language or the glyphs it is measured with have changed.
void lay_out_comment_cards(const std::vector<DocumentMark>& all_marks, float width, CommentCardLayout& layout) {
  const float font_size = ImGui::GetFontSize();
  const int glyphs = ImGui::GetFont()->Glyphs.Size;
  const Language language = current_language();
  if (layout.tops.size() == all_marks.size() + 1 && layout.width == width && layout.font_size == font_size &&
      layout.glyphs == glyphs && layout.language == language)
    return;
  layout = CommentCardLayout{width, font_size, glyphs, language, {}};
  layout.tops.reserve(all_marks.size() + 1);
  // Each card is followed by its button's spacing and the gap with its own;
  // cards start on whole points, where the toolkit puts each line of text.
  const float after = kCardGap + 2 * ImGui::GetStyle().ItemSpacing.y;
  float top = 0;
  for (const DocumentMark& entry : all_marks) {
    layout.tops.push_back(top);
    top += std::ceil(comment_card_height(entry, width) + after);
  }
  layout.tops.push_back(top);
}

void show_comment_card(const DocumentMark& entry, std::size_t i, std::optional<std::uint16_t>& clicked_page,
                       std::optional<NoteToOpen>& note_to_open) {
  const bool note = entry.mark.kind == MarkKind::Note;
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The fill goes under the text, which is laid out first to know its height.
  draw->ChannelsSplit(2);
  draw->ChannelsSetCurrent(1);
  ImGui::PushID(static_cast<int>(i));
  // The group begins inside the margin, so that every line of it is inset.
  ImGui::SetCursorScreenPos(ImVec2(min.x + kCardMargin.x, min.y + kCardMargin.y));
  ImGui::BeginGroup();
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

}  // namespace

void show_comment_cards(const std::vector<DocumentMark>& all_marks, CommentCardLayout& layout,
                        std::optional<std::uint16_t>& clicked_page, std::optional<NoteToOpen>& note_to_open) {
  if (all_marks.empty()) {
    wrapped_label(kNoComments.str().c_str(), kEmptyTextSize, kGrey);
    return;
  }
  if (!ImGui::BeginChild("comments", ImVec2(0, 0), false)) {
    ImGui::EndChild();
    return;
  }
  // Cards differ in height, so the list keeps where each one lies and builds
  // only those that meet the scrolled view; the space of the others is kept.
  lay_out_comment_cards(all_marks, ImGui::GetContentRegionAvail().x, layout);
  const float origin = ImGui::GetCursorPosY();
  const float view_top = ImGui::GetScrollY() - origin;
  const float view_bottom = view_top + ImGui::GetWindowHeight();
  const auto cards_end = layout.tops.end() - 1;
  auto first = std::upper_bound(layout.tops.begin(), cards_end, view_top);
  if (first != layout.tops.begin()) --first;
  for (auto top = first; top != cards_end && *top < view_bottom; ++top) {
    const auto i = static_cast<std::size_t>(top - layout.tops.begin());
    ImGui::SetCursorPosY(origin + *top);
    show_comment_card(all_marks[i], i, clicked_page, note_to_open);
  }
  ImGui::SetCursorPosY(origin + layout.tops.back());
  ImGui::EndChild();
}

void show_comment_card_body(const std::string& header, const MarkRecord& mark) {
  request_glyphs(header);  // an author's name in any script
  wrapped_label(header.c_str(), kHeaderSize, kGrey);
  if (!mark.contents || mark.contents->empty()) return;
  request_glyphs(*mark.contents);
  wrapped_label(mark.contents->c_str(), kContentsSize, kCommentText);
}
