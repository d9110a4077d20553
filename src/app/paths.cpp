#include "app/paths.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace {

// Length of the valid UTF-8 sequence at `i`, or the length of its maximal
// invalid prefix (at least 1) as a negative number.
int sequence_at(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  int need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return -k;
    const unsigned char c = byte(i + k);
    if (c < lo || c > hi) return -k;
    lo = 0x80;
    hi = 0xBF;
  }
  return need + 1;
}

struct Components {
  bool absolute = false;
  std::vector<std::string_view> names;
};

Components components(std::string_view path) {
  Components out;
  out.absolute = !path.empty() && path.front() == '/';
  std::size_t i = 0;
  bool first = true;
  while (i <= path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view name = path.substr(i, end - i);
    // A leading "." of a relative path counts; every other "." is ignored.
    if (!name.empty() && (name != "." || (first && !out.absolute))) out.names.push_back(name);
    if (!name.empty() || i > 0 || out.absolute) first = false;
    i = end + 1;
  }
  return out;
}

}  // namespace

std::string path_to_text(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  std::size_t i = 0;
  while (i < path.size()) {
    const int n = sequence_at(path, i);
    if (n > 0) {
      out.append(path.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const int n = sequence_at(text, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

bool same_path(std::string_view a, std::string_view b) {
  const Components x = components(a);
  const Components y = components(b);
  return x.absolute == y.absolute && x.names == y.names;
}

std::string path_title(std::string_view path) {
  const Components parts = components(path);
  if (parts.names.empty() || parts.names.back() == ".." ||
      (parts.names.size() == 1 && parts.names.back() == "." && !parts.absolute))
    return path_to_text(path);
  return path_to_text(parts.names.back());
}
