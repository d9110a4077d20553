#pragma once
// The status bar at the bottom: with a ready document the page size, page
// navigation with the page-number field, history, the status text, the zoom
// and the layout buttons; otherwise the status text and the version.
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"

// `focus_page_number` is the frame's one-shot request (Go to page).
void status_bar_row(std::vector<DocumentTab>& tabs, std::uint64_t active_tab, const std::string& status_text,
                    std::vector<UiAction>& actions, bool focus_page_number);
void show_status_bar(std::vector<DocumentTab>& tabs, std::uint64_t active_tab, const std::string& status_text,
                     std::vector<UiAction>& actions, bool focus_page_number);
void show_layout_buttons(float zoom, PageLayout layout, std::vector<UiAction>& actions);
void show_version_label();

// "8.50 × 11.00 in" for the page, "0.00 × 0.00 in" past the last one.
std::string page_size_text(const DocumentTab& tab);
// The page-number field's text as a page number: trimmed, an optional "+",
// decimal digits up to 65535; none otherwise.
std::optional<std::uint16_t> parse_page_number(const std::string& text);
// Enter in the page-number field: goes to that page (1-based; 0 is the first).
void page_field_enter(DocumentTab& tab, const std::string& text);
