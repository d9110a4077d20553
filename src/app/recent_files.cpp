/*
 * Keeps the recent-files list, newest first, and moves it to and from its JSON file. Loading turns
 * each failure into an empty list, while saving gives up without touching the file if the list
 * cannot be written as JSON.
 */
#include "app/recent_files.h"

#include <algorithm>

#include "app/json_text.h"
#include "app/paths.h"
#include "platform/folders.h"
#include "platform/whole_file.h"

using nlohmann::json;

std::optional<std::string> recent_files_path() {
  std::optional<std::string> folder = settings_folder();
  if (!folder) return std::nullopt;
  return join_path(*folder, "terakhir.json");
}

std::optional<std::vector<Path>> parse_recent_files(std::string_view text) {
  std::optional<json> root = parse_json_text(text);
  if (!root || !root->is_array()) return std::nullopt;
  // All entries are checked before the list is cut, so a number in eleventh place also refuses the
  // text.
  for (const json& entry : *root)
    if (!entry.is_string()) return std::nullopt;
  // Only the ten newest are kept: a longer list would be walked every frame.
  std::vector<Path> list;
  for (const json& entry : *root) {
    if (list.size() == kMaxRecentFiles) break;
    list.push_back(entry.get<std::string>());
  }
  return list;
}

std::vector<Path> load_recent_files(const std::optional<std::string>& path) {
  if (!path) return {};
  std::optional<std::string> text = read_whole_file(*path);
  if (!text) return {};
  return parse_recent_files(*text).value_or(std::vector<Path>());
}

std::optional<std::string> format_recent_files(const std::vector<Path>& list) {
  // dump would throw on invalid UTF-8, so one such entry makes the whole list unwritable.
  for (const Path& entry : list)
    if (!is_valid_utf8(entry)) return std::nullopt;
  return json(list).dump(2);
}

void save_recent_files(const std::vector<Path>& list) {
  std::optional<std::string> path = recent_files_path();
  if (!path) return;
  create_folders(parent_folder(*path));
  std::optional<std::string> text = format_recent_files(list);
  if (!text) return;  // the file keeps what it held
  write_file_replacing(*path, *text);
}

void forget_recent_file(std::vector<Path>& list, std::string_view path) {
  std::erase_if(list, [&](const Path& entry) { return same_path(entry, path); });
}

void add_recent_file(std::vector<Path>& list, const Path& path) {
  // Removing first prevents duplicates, and the new spelling wins: adding "/a/b" replaces "/a//b".
  // `path` must not refer to an entry of this list, because the removal may shift or destroy it
  // before the insert copies it.
  forget_recent_file(list, path);
  list.insert(list.begin(), path);
  if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
}
