#pragma once
// The recent-files list and its file terakhir.json in the settings folder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/protocol.h"

inline constexpr std::size_t kMaxRecentFiles = 10;

// The settings folder's terakhir.json; none without a settings folder.
std::optional<std::string> recent_files_path();

// The list in a file's text, its ten newest entries; none unless the text is
// a JSON array of strings.
std::optional<std::vector<Path>> parse_recent_files(std::string_view text);
// The list read from the file; empty when there is no file or it is refused.
std::vector<Path> load_recent_files(const std::optional<std::string>& path);

// The file's text (two-space indent, "[]" when empty, no final line break);
// none when an entry is not valid UTF-8.
std::optional<std::string> format_recent_files(const std::vector<Path>& list);

// Writes the list to terakhir.json; failures are ignored.
void save_recent_files(const std::vector<Path>& list);

// Removes every entry equal to the path (path equality), keeping the others' order.
void forget_recent_file(std::vector<Path>& list, std::string_view path);

// Puts the path at the front, once, and keeps the ten newest.
void add_recent_file(std::vector<Path>& list, const Path& path);
