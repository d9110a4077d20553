// The update API's answer: any bytes are refused or read, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/release.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<Release> release = read_release(text);
  if (release) {
    // What the reader accepts is text the rest of the program can show.
    if (!is_valid_utf8(release->versi)) std::abort();
    if (release->url_pemasang && !is_valid_utf8(*release->url_pemasang)) std::abort();
  } else if (release.error().to_string().empty()) {
    std::abort();
  }
  return 0;
}
