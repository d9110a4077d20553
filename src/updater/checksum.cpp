/*
 * Brings a published checksum and a computed digest to one form, lower-case hexadecimal text, so
 * that they can be compared as plain strings.
 */
#include "updater/checksum.h"

#include "utf8.h"

std::optional<std::string> checksum_word(std::string_view text) {
  std::size_t i = 0;
  char32_t code = 0;
  // Leading white space in the Unicode sense, line breaks included.
  while (i < text.size()) {
    const int length = decode_utf8(text, i, code);
    // A negative length marks bytes that do not decode; they count as the start of the word, not
    // as space.
    if (length < 0 || !is_unicode_space(code)) break;
    i += static_cast<std::size_t>(length);
  }
  std::size_t end = i;
  while (end < text.size()) {
    const int length = decode_utf8(text, end, code);
    if (length > 0 && is_unicode_space(code)) break;
    // Undecodable bytes are stepped over and stay in the word, where the digit test below rejects
    // them.
    end += static_cast<std::size_t>(length < 0 ? -length : length);
  }
  const std::string_view word = text.substr(i, end - i);
  if (word.size() != 64) return std::nullopt;
  std::string digest;
  digest.reserve(64);
  for (char c : word) {
    // Folding comes before the test, so "A" passes as "a" while "G" becomes "g" and is refused.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    digest.push_back(c);
  }
  return digest;
}

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // The byte 0x3f gives "3" and then "f".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}
