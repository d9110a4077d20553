#pragma once
// The central panel's views that need no document: the engine failure, the
// start page with its recent files, the loading spinner and the open failure.
#include <optional>
#include <string>
#include <vector>

// The start page; the index of the recent file clicked in this frame, if any.
std::optional<std::size_t> show_start_page(const std::vector<std::string>& recent_files);
void show_engine_failure(const std::string& error_text);
void show_loading_spinner();
void show_open_failure(const std::string& text);

// The path's file name: its last component, "" when it has none.
std::string file_name_of(const std::string& path);
