#pragma once
// Parsing the per-user JSON files with the limits they share.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Arrays and objects nested deeper than this make a text unusable: ours nest
// two levels, and writing a deeper tree back (recursively, indented) costs
// stack and space without bound.
inline constexpr std::size_t kMaxJsonDepth = 32;

// False when arrays and objects nest deeper than `bound` (strings skipped).
bool json_nesting_within(std::string_view text, std::size_t bound = kMaxJsonDepth);

// The JSON value of the text; none for a byte-order mark (not JSON white
// space), nesting past kMaxJsonDepth, or text that is not one JSON value.
std::optional<nlohmann::json> parse_json_text(std::string_view text);

// One member of a text's top-level object or array, read on its own.
struct JsonEntry {
  std::string key;  // for a member of an object
  nlohmann::json value;
  // False when a string in it, or its key, is not valid UTF-8 (it is read
  // with U+FFFD in place of each invalid sequence).
  bool valid_text = true;
  // When the value is an object: its own keys in the order of the text,
  // repeats included (the value holds the last of them).
  std::vector<std::string> keys;
};

struct JsonEntries {
  bool object = false;  // the top level is an object; otherwise an array
  std::vector<JsonEntry> entries;  // in the order of the text
};

// The members of the text's top-level object or array, so that a reader can
// drop one bad member and keep the others. None, as for parse_json_text, for
// a text that is not one JSON object or array, except that a string that is
// not valid UTF-8 spoils only the member that holds it.
std::optional<JsonEntries> parse_json_entries(std::string_view text);
