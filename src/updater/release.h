#pragma once
// The update service's two JSON documents: the API answer (Release) and the
// release notes (changelog.json, an array of Notes).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "updater/update_message.h"

struct Release {
  std::string versi;
  std::optional<std::string> url_pemasang;  // missing and null both mean none
  bool operator==(const Release&) const = default;
};

// One JSON object with `versi` (text) and an optional `url_pemasang` (text or
// null); other keys are ignored. A repeated key, a missing `versi`, a value
// of the wrong type or anything but white space after the object is an error.
Result<Release> read_release(std::string_view text);

// A JSON array of objects with `versi`, `en` and `id`, all required.
Result<std::vector<Notes>> read_notes_list(std::string_view text);

// Newer versions order first; a stable sort keeps equal versions in file order.
bool compare_notes_newest_first(const Notes& a, const Notes& b);

// The entries newer than this program and not newer than latest, newest first.
std::vector<Notes> select_release_notes(std::vector<Notes> notes, std::string_view latest);
