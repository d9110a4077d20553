#pragma once
// The order of version texts: only the list of numbers matters; the text
// itself is what is stored, compared for equality and shown.
#include <cstdint>
#include <string_view>
#include <vector>

// Trimmed, leading lower-case "v"s dropped, split at "."; each part's leading
// ASCII digits as a number (0 when there are none or they overflow 64 bits).
std::vector<std::uint64_t> parse_version(std::string_view text);

// True when a orders after b (the shorter list padded with zeros).
bool is_newer_version(std::string_view a, std::string_view b);
