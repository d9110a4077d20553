// terakhir.json: any bytes give a list of at most ten paths, and the list
// written back reads as the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/paths.h"
#include "app/recent_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<RecentFilesText> read = parse_recent_files(text);
  if (!read) return 0;
  std::vector<Path> list = std::move(read->list);
  if (list.size() > kMaxRecentFiles) std::abort();

  const std::optional<std::string> written = format_recent_files(list);
  // What is written reads back as the same list, nothing left out.
  if (!written || parse_recent_files(*written) != RecentFilesText{list, 0}) std::abort();

  // Opening one of them, or a new one, keeps it first and once.
  const Path opened = list.empty() ? Path("/a.pdf") : list.back();
  add_recent_file(list, opened);
  if (list.size() > kMaxRecentFiles || list.front() != opened) std::abort();
  for (std::size_t i = 1; i < list.size(); ++i)
    if (same_path(list[i], opened)) std::abort();
  forget_recent_file(list, opened);
  for (const Path& entry : list)
    if (same_path(entry, opened)) std::abort();
  return 0;
}
