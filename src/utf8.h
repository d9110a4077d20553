#pragma once
// UTF-8 text: decoding, validity, repair and Unicode white space. Every layer
// that looks inside text uses these.
#include <string>
#include <string_view>

// Decodes the scalar at text[i]: returns its length in bytes and sets `code`;
// for an invalid sequence returns the length of its maximal invalid prefix
// (at least 1) as a negative number and sets `code` to U+FFFD.
int decode_utf8(std::string_view text, std::size_t i, char32_t& code);

bool is_valid_utf8(std::string_view text);

// The text with each invalid sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t code);

bool is_unicode_space(char32_t code);

// The text without Unicode white space at either end.
std::string trim_unicode_space(std::string_view text);
