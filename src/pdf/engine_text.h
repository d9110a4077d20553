#pragma once
// Text conversions at the engine boundary: PDFium speaks UTF-16LE, the rest of
// the program UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utf8.h"

// UTF-16 code units to UTF-8, with trailing NUL units removed. None when the
// text holds an unpaired surrogate.
std::optional<std::string> utf16_to_utf8(const std::uint16_t* units, std::size_t count);

// UTF-16LE bytes (as the string getters return them, NUL included) to UTF-8.
// None for an odd byte count or an unpaired surrogate.
std::optional<std::string> utf16le_bytes_to_utf8(const std::vector<unsigned char>& bytes);

// UTF-8 to UTF-16 code units with a terminating NUL. Invalid sequences become U+FFFD.
std::vector<std::uint16_t> utf8_to_utf16z(std::string_view text);


// Reads a string the PDFium way: `get(nullptr, 0)` gives the byte length,
// then `get(buffer, length)` fills it. None when the length is 0 or the text
// is not valid UTF-16.
template <class Getter>
std::optional<std::string> read_engine_string(Getter get) {
  unsigned long length = get(nullptr, 0);
  if (length == 0) return std::nullopt;
  std::vector<unsigned char> bytes(length);
  unsigned long again = get(bytes.data(), length);
  if (again == 0 || again > length) return std::nullopt;
  bytes.resize(again);
  return utf16le_bytes_to_utf8(bytes);
}
