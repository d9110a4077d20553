#pragma once
// The published installer digest and the digest text it is compared with.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The first white-space-delimited word of a checksum file, ASCII letters
// lower-cased, when it is exactly 64 hexadecimal digits; none otherwise.
std::optional<std::string> checksum_word(std::string_view text);

// Bytes as lower-case hexadecimal, two digits per byte, high nibble first.
std::string hex_lower(std::span<const std::uint8_t> bytes);
