/*
 * Keeps the list of recently opened documents, newest first and cut to kMaxRecentFiles. Adding and
 * forgetting change only the list in memory; saving reads the file again, merges it with that list
 * under the lock and replaces it. Entries are compared with same_path, so "/a//b" and "/a/b" count
 * as one document.
 */
#include "app/recent_files.h"

#include <algorithm>

#include "app/json_text.h"
#include "app/paths.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/whole_file.h"

using nlohmann::json;

std::optional<std::string> recent_files_path() {
  std::optional<std::string> folder = settings_folder();
  if (!folder) return std::nullopt;
  return join_path(*folder, "terakhir.json");
}

std::optional<RecentFilesText> parse_recent_files(std::string_view text) {
  std::optional<JsonEntries> root = parse_json_entries(text);
  if (!root || root->object) return std::nullopt;
  // Only the ten newest are kept: a longer list would be walked every frame.
  RecentFilesText out;
  for (JsonEntry& entry : root->entries) {
    // Counts accepted entries only, so a refused one does not use up a place. Entries after the
    // limit are not looked at and not counted in left_out.
    if (out.list.size() == kMaxRecentFiles) break;
    if (!entry.valid_text || !entry.value.is_string()) {
      ++out.left_out;
      continue;
    }
    out.list.push_back(entry.value.get<std::string>());
  }
  return out;
}

std::vector<Path> load_recent_files(const std::optional<std::string>& path) {
  if (!path) return {};
  std::optional<std::string> text = read_whole_file(*path);
  if (!text) return {};
  std::optional<RecentFilesText> file = parse_recent_files(*text);
  return file ? std::move(file->list) : std::vector<Path>();
}

// One path that is not valid UTF-8 refuses the whole list, because the JSON library throws when it
// writes such text.
std::optional<std::string> format_recent_files(const std::vector<Path>& list) {
  for (const Path& entry : list)
    if (!is_valid_utf8(entry)) return std::nullopt;
  return json(list).dump(2);
}

// The first mention of a document fixes its place, so the order of the sources is their rank. With
// opened A, file B and A, and ours C, the result is A, B, C. `removed` filters only the file's
// entries, so a document opened again after its removal stays listed.
std::vector<Path> merge_recent_files(const std::vector<Path>& opened, const std::vector<Path>& ours,
                                     const std::vector<Path>& file, const std::vector<Path>& removed) {
  std::vector<Path> merged;
  auto listed = [](const std::vector<Path>& list, const Path& path) {
    return std::any_of(list.begin(), list.end(), [&](const Path& entry) { return same_path(entry, path); });
  };
  for (const std::vector<Path>* source : {&opened, &file, &ours})
    for (const Path& path : *source) {
      if (merged.size() == kMaxRecentFiles) return merged;
      if (listed(merged, path) || (source == &file && listed(removed, path))) continue;
      merged.push_back(path);
    }
  return merged;
}

void save_recent_files(const std::vector<Path>& list, const std::vector<Path>& removed,
                       const std::vector<Path>& opened) {
  std::optional<std::string> path = recent_files_path();
  if (!path) return;
  create_folders(parent_folder(*path));
  if (!format_recent_files(list)) return;  // the file keeps what it held
  // Another running copy may have written the file since this one read it:
  // its entries are read again and merged, under the lock.
  const std::optional<FileLock> lock = FileLock::acquire(*path + ".lock", kUserFileLockPatience);
  // Stays empty when the file is missing or is not a JSON array; the merge then rests on this
  // copy's lists alone.
  std::vector<Path> file;
  if (std::optional<std::string> text = read_whole_file(*path))
    if (std::optional<RecentFilesText> read = parse_recent_files(*text)) file = std::move(read->list);
  // Checked again because `opened` was not part of the first check: a path there that is not UTF-8
  // means nothing is written.
  if (std::optional<std::string> text = format_recent_files(merge_recent_files(opened, list, file, removed)))
    write_file_replacing(*path, *text);
}

void forget_recent_file(std::vector<Path>& list, std::string_view path) {
  std::erase_if(list, [&](const Path& entry) { return same_path(entry, path); });
}

void add_recent_file(std::vector<Path>& list, const Path& path) {
  // Removing the old entry first moves a reopened document to the front instead of listing it
  // twice. `path` must not refer to an element of `list`, since the removal shifts or destroys
  // elements before the insert reads it.
  forget_recent_file(list, path);
  list.insert(list.begin(), path);
  if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
}
