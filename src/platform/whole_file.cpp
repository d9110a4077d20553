#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/durable_file.h"

namespace {

bool acceptable(const struct stat& st) {
  return S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= kSmallFileLimit;
}

}  // namespace

std::optional<std::string> read_whole_file(const std::string& path) {
  // Without blocking: opening a FIFO for reading would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  if (struct stat st {}; ::fstat(fd, &st) == 0 && acceptable(st)) {
    // Room for one byte more than the file's size shows a file that grew
    // meanwhile; it may grow to one byte past the limit, which refuses it.
    std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t size = 0;
    bool failed = false;
    for (;;) {
      if (size == text.size()) {
        if (size > kSmallFileLimit) break;
        text.resize(std::min(text.size() * 2, kSmallFileLimit + 1));
      }
      const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failed = true;
      if (got <= 0) break;
      size += static_cast<std::size_t>(got);
    }
    if (!failed && size <= kSmallFileLimit) {
      text.resize(size);
      bytes = std::move(text);
    }
  }
  ::close(fd);
  return bytes;
}

bool is_refused_small_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;  // nothing there (or a dangling link)
  // An unreadable file is tried for real: its mode bits do not tell root.
  return !acceptable(st) || !read_whole_file(path);
}

bool write_file_replacing(const std::string& path, std::string_view bytes) {
  if (bytes.size() > kSmallFileLimit || is_refused_small_file(path)) return false;
  return replace_file(path, bytes).has_value();
}

std::string parent_folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}
