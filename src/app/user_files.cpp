/*
 * Judges the settings, recent-files and positions files and words the status line about them.
 * check_user_files pairs each path with a checker; user_file_state settles whether the file exists
 * and can be read before that checker sees its text. user_files_notice then groups the findings by
 * state. Nothing here changes the files.
 */
#include "app/user_files.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "app/positions.h"
#include "app/recent_files.h"
#include "app/settings.h"
#include "app/startup.h"
#include "platform/whole_file.h"
#include "text.h"

namespace {

// Each lists the files' names at its end, so one text serves one file or several.
constexpr Text kUnusable{"Not usable, replaced at the next save: {}.",
                         "Tidak dapat dipakai, diganti saat penyimpanan berikutnya: {}."};
constexpr Text kPartlyUsable{"Some entries not usable, dropped at the next save: {}.",
                             "Sebagian entri tidak dapat dipakai, dibuang saat penyimpanan berikutnya: {}."};
constexpr Text kUnreadable{"Cannot be read, left as it is and not saved to: {}.",
                           "Tidak dapat dibaca, dibiarkan apa adanya dan tidak disimpan: {}."};

// A text that failed to parse is Unusable whatever the count; otherwise 0 entries left out means
// Usable and 3 means PartlyUsable.
UserFileState by_entries(bool read, std::size_t left_out) {
  if (!read) return UserFileState::Unusable;
  return left_out == 0 ? UserFileState::Usable : UserFileState::PartlyUsable;
}

// Settings are judged as a whole, so this check never answers PartlyUsable.
UserFileState settings_check(std::string_view text) {
  return settings_text_usable(text) ? UserFileState::Usable : UserFileState::Unusable;
}
UserFileState recent_files_check(std::string_view text) {
  const auto file = parse_recent_files(text);
  return by_entries(file.has_value(), file ? file->left_out : 0);
}
UserFileState positions_check(std::string_view text) {
  const auto file = parse_positions(text);
  return by_entries(file.has_value(), file ? file->left_out : 0);
}

// The fallback names a file whose path is unknown. Such a file is also Absent, so the notice never
// shows that name.
std::string file_name(const std::optional<std::string>& path, std::string_view fallback) {
  if (!path) return std::string(fallback);
  const std::size_t slash = path->rfind('/');
  return slash == std::string::npos ? *path : path->substr(slash + 1);
}

}  // namespace

UserFileState user_file_state(const std::optional<std::string>& path, TextCheck check) {
  if (!path) return UserFileState::Absent;
  struct stat st {};
  // Asking stat first keeps a missing file apart from one that exists but cannot be read. Any stat
  // failure counts as Absent, whatever its errno.
  if (::stat(path->c_str(), &st) != 0) return UserFileState::Absent;
  const std::optional<std::string> text = read_whole_file(*path);
  if (!text) return UserFileState::Unreadable;
  return check(*text);
}

std::optional<std::string> user_files_notice(const std::vector<UserFileFinding>& findings) {
  // Absent and Usable files enter no list, so they add nothing to the notice.
  std::vector<std::string> unusable, partly, unreadable;
  for (const UserFileFinding& f : findings) {
    if (f.state == UserFileState::Unusable) unusable.push_back(f.name);
    if (f.state == UserFileState::PartlyUsable) partly.push_back(f.name);
    if (f.state == UserFileState::Unreadable) unreadable.push_back(f.name);
  }
  // Sentences follow this fixed order of states, while names within one keep the order of the
  // findings: an unreadable settings.json is still mentioned after an unusable posisi.json.
  std::vector<std::string> sentences;
  if (!unusable.empty()) sentences.push_back(format_text(kUnusable, fmt::join(unusable, ", ")));
  if (!partly.empty()) sentences.push_back(format_text(kPartlyUsable, fmt::join(partly, ", ")));
  if (!unreadable.empty()) sentences.push_back(format_text(kUnreadable, fmt::join(unreadable, ", ")));
  if (sentences.empty()) return std::nullopt;
  return fmt::format("{}", fmt::join(sentences, " "));
}

std::vector<UserFileFinding> check_user_files() {
  const std::optional<std::string> settings = settings_path();
  const std::optional<std::string> recent = recent_files_path();
  const std::optional<std::string> positions = positions_path();
  return {
      {file_name(settings, "settings.json"), user_file_state(settings, settings_check)},
      {file_name(recent, "terakhir.json"), user_file_state(recent, recent_files_check)},
      {file_name(positions, "posisi.json"), user_file_state(positions, positions_check)},
  };
}
