/*
 * Splits a path into its components, which same_path compares and path_title picks the last of.
 * The components are views into the caller's path, so they must not outlive it.
 */
#include "app/paths.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace {

struct Components {
  bool absolute = false;
  std::vector<std::string_view> names;
};

Components components(std::string_view path) {
  Components out;
  out.absolute = !path.empty() && path.front() == '/';
  std::size_t i = 0;
  bool first = true;
  // Running up to size() inclusive also ends the loop for an empty path; a trailing separator only
  // yields an empty name, which is skipped. "/a//b/" gives "a" and "b".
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

std::string path_to_text(std::string_view path) { return to_valid_utf8(path); }

bool same_path(std::string_view a, std::string_view b) {
  const Components x = components(a);
  const Components y = components(b);
  return x.absolute == y.absolute && x.names == y.names;
}

std::string path_title(std::string_view path) {
  // "/docs/a.pdf/" is titled "a.pdf", while "/", ".." and "." are shown whole.
  const Components parts = components(path);
  if (parts.names.empty() || parts.names.back() == ".." ||
      (parts.names.size() == 1 && parts.names.back() == "." && !parts.absolute))
    return path_to_text(path);
  return path_to_text(parts.names.back());
}
