// The release notes: any bytes are refused or read; what is read sorts
// newest first without breaking the comparison's rules.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/release.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<std::vector<Notes>> notes = read_notes_list(text);
  if (!notes) return 0;
  const std::string latest = notes->empty() ? "2.0" : notes->front().versi;
  const std::vector<Notes> kept = select_release_notes(*notes, latest);
  if (kept.size() > notes->size()) std::abort();
  if (!std::is_sorted(kept.begin(), kept.end(), compare_notes_newest_first)) std::abort();
  return 0;
}
