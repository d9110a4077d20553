#pragma once
// The side panel at the left of the window: page thumbnails, the outline or
// the comments of the active document, chosen by tabs at its top. A click on
// an entry moves the view to its page; a click on a note's card also asks
// for the note editor.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/app_state.h"

// A note whose card was clicked, for the note editor.
struct NoteToOpen {
  std::uint16_t page = 0;
  std::uint64_t annot_index = 0;
  bool operator==(const NoteToOpen&) const = default;
};

inline constexpr float kSidePanelDefaultWidth = 170.0f;
inline constexpr float kSidePanelMinWidth = 140.0f;
inline constexpr float kSidePanelMaxWidth = 360.0f;

// The panel as a strip along the left edge of what the other strips left,
// for a ready active document while the panel is open; its right edge drags
// to resize it. Opens the note editor for a clicked note.
void show_side_panel_strip(AppState& app);

// The panel's contents; `side_panel` is the frame's copy, changed by the tabs.
std::optional<NoteToOpen> show_side_panel(std::uint8_t& side_panel, DocumentTab& tab,
                                          std::vector<cmd::RenderPage>& thumbnail_requests);

// The three tabs, wrapping onto a further line in a narrow panel.
void show_side_panel_tabs(std::uint8_t& side_panel, const std::vector<DocumentMark>& all_marks);

// Pages: the scroll area, which builds only the rows in view, asks for
// their thumbnails and releases those far away; the rows first … last; one
// thumbnail cell.
void show_page_thumbnails(DocumentTab& tab, std::vector<cmd::RenderPage>& requests);
void show_thumbnail_rows(int first, int last, DocumentTab& tab, std::vector<cmd::RenderPage>& requests);
void show_thumbnail(ImVec2 size, std::uint16_t page, DocumentTab& tab, std::vector<cmd::RenderPage>& requests);

// Bookmarks; a click on an entry with a target reports its page.
void show_bookmarks(const std::vector<OutlineEntry>& outline, std::optional<std::uint16_t>& clicked_page);
void show_bookmark_row(const OutlineEntry& entry, std::optional<std::uint16_t>& clicked_page);

// Comments: one card per mark, of which only those in view are built (the
// layout keeps where every card lies); a click reports its page, and a
// note's card also the note.
void show_comment_cards(const std::vector<DocumentMark>& all_marks, CommentCardLayout& layout,
                        std::optional<std::uint16_t>& clicked_page, std::optional<NoteToOpen>& note_to_open);
void show_comment_card_body(const std::string& header, const MarkRecord& mark);

// The label of the Comments tab: with the number of marks when there are any.
std::string comments_tab_label(std::size_t mark_count);
// An outline title trimmed at both ends, or the untitled text.
std::string bookmark_title(const std::string& title);
// A card's header: page, kind and, when known, the author.
std::string comment_card_header(const DocumentMark& entry);
