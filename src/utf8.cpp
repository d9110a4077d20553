/*
 * Decodes, checks, repairs, writes and trims UTF-8 text. The functions that read text all step
 * through it with decode_utf8, whose result is never 0, so they move forward even over invalid
 * bytes. Its sign tells them whether the bytes were valid and its size how far to go.
 */
#include "utf8.h"

// `i` must be less than text.size(), since the first byte is read without a check.
int decode_utf8(std::string_view text, std::size_t i, char32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  code = 0xFFFD;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  int need;
  char32_t value;
  unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range excludes overlongs and surrogates
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    value = lead & 0x0F;
    // Below 0xA0 the result would be under U+0800, which fits in two bytes.
    if (lead == 0xE0) lo = 0xA0;
    // Above 0x9F lie the surrogates, from U+D800.
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    value = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    // Above 0x8F the result would pass U+10FFFF, the last code point.
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    // A text that ends too early is invalid as far as it goes: E2 82 at the end gives -2.
    if (i + k >= text.size()) return -k;
    const unsigned char next = byte(i + k);
    // The offending byte is not counted, so it is decoded next on its own: E2 41 gives -1, then
    // "A".
    if (next < lo || next > hi) return -k;
    // The narrowed range holds for the second byte only.
    lo = 0x80;
    hi = 0xBF;
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  code = value;
  return need + 1;
}

bool is_valid_utf8(std::string_view text) {
  char32_t code;
  for (std::size_t i = 0; i < text.size();) {
    const int n = decode_utf8(text, i, code);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char32_t code;
  for (std::size_t i = 0; i < text.size();) {
    const int n = decode_utf8(text, i, code);
    if (n > 0) {
      out.append(text.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      // One U+FFFD stands for the whole invalid prefix, so E2 82 41 becomes U+FFFD and "A". The
      // text can grow, as one bad byte becomes three.
      out.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

// `code` must be a Unicode scalar value, as nothing is checked here. U+00E9 takes the two-byte
// branch and gives C3 A9.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The zero-width space U+200B is not in the list, so trimming keeps it.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim_unicode_space(std::string_view text) {
  // These starting values mean that nothing has been kept yet; a text that is empty or all white
  // space leaves them so and gives an empty result.
  std::size_t begin = text.size();
  std::size_t end = 0;
  char32_t code;
  // The kept span runs from the first to the last scalar that is not white
  // space; invalid bytes are kept as they are.
  for (std::size_t i = 0; i < text.size();) {
    const int n = decode_utf8(text, i, code);
    const std::size_t length = static_cast<std::size_t>(n > 0 ? n : -n);
    // Only the ends move, so inner white space stays: in " a b " begin becomes 1 and end 4, which
    // gives "a b".
    if (n < 0 || !is_unicode_space(code)) {
      if (begin == text.size()) begin = i;
      end = i + length;
    }
    i += length;
  }
  if (begin >= end) return {};
  return std::string(text.substr(begin, end - begin));
}
