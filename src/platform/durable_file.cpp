#include "platform/durable_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>
#include <vector>

namespace {

// The folder a rename within it needs: "." for a bare name.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Follows symbolic links at the last component, so that the file a link
// names is replaced and the link stays. A link whose target does not exist
// yet resolves to that target. 0 or an errno value.
int resolve_links(const std::string& path, std::string& resolved) {
  resolved = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    if (hops == 40) return ELOOP;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(resolved.c_str(), link.data(), link.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) >= link.size()) return ENAMETOOLONG;  // it changed meanwhile
    link.resize(static_cast<std::size_t>(length));
    if (link.empty()) return ENOENT;
    resolved = link.front() == '/' || resolved.find('/') == std::string::npos
                   ? link
                   : folder_of(resolved) + "/" + link;
  }
}

// Six letters or digits, from the system's random source (the clock when that fails).
std::string random_suffix() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(seed);
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    }
  }
  std::string out;
  for (unsigned char b : bytes) out += kAlphabet[b % (sizeof kAlphabet - 1)];
  return out;
}

// "<folder>/<name>.quillora-XXXXXX". A long name is shortened (at a UTF-8
// boundary) so that the temporary name stays within the system's limit.
std::string temporary_name(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.size() > 100) {
    std::size_t cut = 100;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  return folder + name + ".quillora-" + random_suffix();
}

void flush_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename is done; a folder that cannot be flushed changes nothing
  ::close(fd);
}

bool write_all(int fd, const unsigned char* data, std::size_t size, int& error) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      error = errno;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

std::expected<FileReplacement, ReplaceError> FileReplacement::begin(const std::string& path,
                                                                    std::optional<mode_t> mode) {
  FileReplacement out;
  if (int err = resolve_links(path, out.target_); err != 0)
    return std::unexpected(ReplaceError{ReplaceError::Step::Write, err, temporary_name(path)});
  struct stat st {};
  const bool replacing = ::stat(out.target_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (replacing) out.owner_ = std::pair(st.st_uid, st.st_gid);
  out.mode_ = mode ? std::optional<mode_t>(*mode & 07777)
                   : replacing ? std::optional<mode_t>(st.st_mode & 07777) : std::nullopt;
  // A file that is to get its own bits starts private; a new one starts with
  // the default a new file has (0666 less the umask).
  const mode_t create_mode = out.mode_ ? 0600 : 0666;
  int err = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    out.temporary_ = temporary_name(out.target_);
    out.fd_ = ::open(out.temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode);
    if (out.fd_ >= 0) return out;
    err = errno;
    if (err != EEXIST) break;
  }
  return std::unexpected(ReplaceError{ReplaceError::Step::Write, err, out.temporary_});
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temporary_(std::move(other.temporary_)),
      target_(std::move(other.target_)),
      mode_(other.mode_),
      owner_(other.owner_),
      write_error_(other.write_error_) {}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
}

bool FileReplacement::write(const void* data, std::size_t size) {
  if (fd_ < 0 || write_error_ != 0) return false;
  return write_all(fd_, static_cast<const unsigned char*>(data), size, write_error_);
}

bool FileReplacement::copy_from(int source_fd) {
  if (fd_ < 0 || write_error_ != 0) return false;
  // The kernel copies without passing the bytes through us where it can.
  for (;;) {
    const ssize_t copied = ::copy_file_range(source_fd, nullptr, fd_, nullptr, 1 << 30, 0);
    if (copied == 0) return true;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM) break;
    write_error_ = errno;
    return false;
  }
  // Where it cannot, plain reads and writes go on from the same offsets.
  std::vector<unsigned char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(source_fd, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      write_error_ = errno;
      return false;
    }
    if (!write_all(fd_, buffer.data(), static_cast<std::size_t>(got), write_error_)) return false;
  }
}

std::expected<void, ReplaceError> FileReplacement::commit() {
  auto failed = [&](ReplaceError::Step step, int code) {
    discard();
    return std::unexpected(ReplaceError{step, code, temporary_});
  };
  if (fd_ < 0) return failed(ReplaceError::Step::Write, EBADF);
  if (write_error_ != 0) return failed(ReplaceError::Step::Write, write_error_);
  // The owner first: changing it may clear set-id bits that the mode restores.
  // Only a privileged process may give a file away; then it stays ours.
  if (owner_) (void)::fchown(fd_, owner_->first, owner_->second);
  if (mode_ && ::fchmod(fd_, *mode_) != 0) return failed(ReplaceError::Step::Write, errno);
  if (::fsync(fd_) != 0) return failed(ReplaceError::Step::Write, errno);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temporary_.c_str());
    return std::unexpected(ReplaceError{ReplaceError::Step::Write, err, temporary_});
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary_.c_str());
    return std::unexpected(ReplaceError{ReplaceError::Step::Rename, err, temporary_});
  }
  flush_folder(folder_of(target_));
  return {};
}

std::expected<void, ReplaceError> replace_file(const std::string& path, std::string_view bytes) {
  auto out = FileReplacement::begin(path);
  if (!out) return std::unexpected(std::move(out.error()));
  out->write(bytes.data(), bytes.size());
  return out->commit();
}

std::expected<void, int> copy_file_replacing(const std::string& from, const std::string& to) {
  // Without blocking: a FIFO or a device at the source must not hang the copy.
  const int source = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (source < 0) return std::unexpected(errno);
  struct stat st {};
  int err = ::fstat(source, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? EINVAL : 0;
  if (err == 0) {
    auto out = FileReplacement::begin(to, st.st_mode & 07777);
    if (!out) {
      err = out.error().code;
    } else {
      out->copy_from(source);
      if (auto done = out->commit(); !done) err = done.error().code;
    }
  }
  ::close(source);
  if (err != 0) return std::unexpected(err);
  return {};
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}
