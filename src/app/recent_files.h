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

struct RecentFilesText {
  std::vector<Path> list;
  std::size_t left_out = 0;  // entries refused one by one: not strings, or not UTF-8
  bool operator==(const RecentFilesText&) const = default;
};
// The list in a file's text, its ten newest usable entries; none unless the
// text is a JSON array.
std::optional<RecentFilesText> parse_recent_files(std::string_view text);
// The list read from the file; empty when there is no file or it is refused.
std::vector<Path> load_recent_files(const std::optional<std::string>& path);

// The file's text (two-space indent, "[]" when empty, no final line break);
// none when an entry is not valid UTF-8.
std::optional<std::string> format_recent_files(const std::vector<Path>& list);

// What this copy opened since it started first, then the file's entries
// (another running copy may have written them since), then the rest of this
// copy's list; each once, without those this copy removed, ten at most. A
// copy's stale start-up list thus never pushes out what another copy opened
// meanwhile.
std::vector<Path> merge_recent_files(const std::vector<Path>& opened, const std::vector<Path>& ours,
                                     const std::vector<Path>& file, const std::vector<Path>& removed);

// Writes the list to terakhir.json, merged with what the file holds now;
// `removed` are the entries this copy took out of its list, `opened` those it
// opened since it started. Failures are ignored.
void save_recent_files(const std::vector<Path>& list, const std::vector<Path>& removed = {},
                       const std::vector<Path>& opened = {});

// Removes every entry equal to the path (path equality), keeping the others' order.
void forget_recent_file(std::vector<Path>& list, std::string_view path);

// Puts the path at the front, once, and keeps the ten newest.
void add_recent_file(std::vector<Path>& list, const Path& path);
