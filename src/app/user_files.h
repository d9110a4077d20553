#pragma once
// What start-up found in the per-user files that the program rewrites
// (settings.json, terakhir.json, posisi.json), and the status line that says
// what becomes of the ones it could not use.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class UserFileState {
  Absent,      // nothing there (or a link to nothing): a save makes it
  Usable,
  PartlyUsable,  // read, but some of its entries are not usable: a save drops them
  Unusable,    // read, but its text is not what the program writes: a save replaces it
  Unreadable,  // not a small regular file, or reading it failed: saves leave it alone
};

// Usable, PartlyUsable or Unusable: what becomes of a text that could be read.
using TextCheck = UserFileState (*)(std::string_view text);

// The state of the file at the path; `check` judges a text that could be read.
UserFileState user_file_state(const std::optional<std::string>& path, TextCheck check);

struct UserFileFinding {
  std::string name;  // the file's name, as the user sees it in the folder
  UserFileState state = UserFileState::Usable;
};

// One status line for the unusable, partly usable and unreadable files; none
// when there are none.
std::optional<std::string> user_files_notice(const std::vector<UserFileFinding>& findings);

// The three files as the program starts, checked with their own readers.
std::vector<UserFileFinding> check_user_files();
