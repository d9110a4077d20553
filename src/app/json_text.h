#pragma once
// Parsing the per-user JSON files with the limits they share.
#include <cstddef>
#include <optional>
#include <string_view>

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
