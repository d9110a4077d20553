#pragma once
// What the update thread tells the user-interface thread.
#include <string>
#include <variant>
#include <vector>

// One release-notes entry: a version and its notes, one item per line.
struct Notes {
  std::string versi;
  std::vector<std::string> en;
  std::vector<std::string> id;
  bool operator==(const Notes&) const = default;
};

namespace update_message {
struct Available {
  std::string version;
  std::vector<Notes> notes;
};
struct Downloading {
  std::string version;
  std::vector<Notes> notes;
};
struct Ready {
  std::string version;
  std::string installer_path;
  std::vector<Notes> notes;
};
struct Blocked {
  std::string version;
  std::vector<Notes> notes;
};
struct UpToDate {};
struct CheckFailed {
  std::string text;  // the whole error chain
  bool manual = false;
};
}  // namespace update_message

using UpdateMessage =
    std::variant<update_message::Available, update_message::Downloading, update_message::Ready,
                 update_message::Blocked, update_message::UpToDate, update_message::CheckFailed>;

// An empty message on the check-request channel asks for a manual check.
struct UpdateCheckRequest {};
