// Path equality and tab titles over any bytes: equality is reflexive and
// symmetric and ignores a trailing separator; titles and keys are UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/paths.h"
#include "app/positions.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two paths, split at the first NUL byte (a NUL cannot be part of a path).
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view a = input.substr(0, nul);
  const std::string_view b = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  for (std::string_view path : {a, b}) {
    if (!same_path(path, path)) std::abort();
    if (!path.empty() && !same_path(path, std::string(path) + "/")) std::abort();
    const std::string title = path_title(path);
    if (!is_valid_utf8(title)) std::abort();
    // A title is one component, or the whole path when it has no file name.
    if (title.find('/') != std::string::npos && title != path_to_text(path)) std::abort();
    if (!is_valid_utf8(position_key(path))) std::abort();
  }
  if (same_path(a, b) != same_path(b, a)) std::abort();
  // The same document has the same title, unless a title is its whole path.
  if (same_path(a, b) && path_title(a) != path_title(b) && path_title(a) != path_to_text(a) &&
      path_title(b) != path_to_text(b))
    std::abort();
  return 0;
}
