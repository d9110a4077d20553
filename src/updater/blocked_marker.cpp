#include "updater/blocked_marker.h"

#include "platform/folders.h"
#include "platform/whole_file.h"
#include "utf8.h"

std::optional<std::string> blocked_marker_path() {
  std::optional<std::string> folder = local_folder();
  if (!folder) return std::nullopt;
  return join_path(*folder, "pembaruan-diblokir.txt");
}

bool is_version_blocked(std::string_view version) {
  const std::optional<std::string> path = blocked_marker_path();
  if (!path) return false;
  const std::optional<std::string> text = read_whole_file(*path);
  if (!text || !is_valid_utf8(*text)) return false;
  return trim_unicode_space(*text) == version;
}

void write_blocked_marker(std::string_view version) {
  const std::optional<std::string> path = blocked_marker_path();
  if (!path) return;
  create_folders(parent_folder(*path));
  // Through a renamed temporary file, so the update thread reads the old
  // text or the new one, never half of it.
  write_file_replacing(*path, version);
}
