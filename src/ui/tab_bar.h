#pragma once
// The tab bar: one tab per open document, wrapping onto further lines when
// the tabs do not fit. A click on a title switches to it; its close button
// asks the frame to close it.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/app_state.h"

void tab_bar_row(const std::vector<DocumentTab>& tabs, std::uint64_t active_tab, std::vector<UiAction>& actions,
                 std::optional<std::uint64_t>& close_request);
void show_tab_bar(const std::vector<DocumentTab>& tabs, std::uint64_t active_tab, std::vector<UiAction>& actions,
                  std::optional<std::uint64_t>& close_request);
void show_tab_header(const DocumentTab& tab, std::uint64_t index, std::vector<UiAction>& actions,
                     std::optional<std::uint64_t>& close_request);

// The title as the tab shows it: "• " before it while unsaved.
std::string tab_label(const DocumentTab& tab);
