// quillora.ini: any bytes give a language or none; line endings, sections
// and lines without an equals sign change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/startup.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<Language> language = language_from_ini(text);
  if (language && !is_valid_utf8(text)) std::abort();

  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  if (language_from_ini(crlf) != language) std::abort();
  if (language_from_ini("[Quillora]\nlanguage\n" + std::string(text)) != language) std::abort();
  return 0;
}
