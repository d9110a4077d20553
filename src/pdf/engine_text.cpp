/*
 * Converts text between PDFium's UTF-16 and the program's UTF-8. Reading from the engine is
 * strict, and one unpaired surrogate refuses the whole string; writing to it replaces what cannot
 * be decoded and goes on.
 */
#include "pdf/engine_text.h"

#include "utf8.h"

std::optional<std::string> utf16_to_utf8(const std::uint16_t* units, std::size_t count) {
  while (count > 0 && units[count - 1] == 0) --count;
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return std::nullopt;
      std::uint32_t low = units[++i];
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::nullopt;
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

std::optional<std::string> utf16le_bytes_to_utf8(const std::vector<unsigned char>& bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint16_t> units(bytes.size() / 2);
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return utf16_to_utf8(units.data(), units.size());
}

std::vector<std::uint16_t> utf8_to_utf16z(std::string_view text) {
  std::vector<std::uint16_t> out;
  // One unit per input byte is enough, since even a four-byte character needs only two units; the
  // extra one is the NUL.
  out.reserve(text.size() + 1);
  char32_t code;
  for (std::size_t i = 0; i < text.size();) {
    const int n = decode_utf8(text, i, code);
    // Either sign of n moves the index on by its magnitude.
    i += static_cast<std::size_t>(n > 0 ? n : -n);
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<std::uint16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<std::uint16_t>(code));
    }
  }
  out.push_back(0);
  return out;
}
