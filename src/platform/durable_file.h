#pragma once
// Replacing a file as a whole, durably. The new bytes go to a temporary file
// of our own beside the real file (a symbolic link is followed to its target,
// and the link is kept), are flushed to disk, take the replaced file's owner
// and mode, and are renamed over it; the folder is flushed after the rename.
// A reader, or a crash at any moment, sees the old file or the whole new one.
// Any failure removes the temporary and leaves the old file as it was.
//
// A file with several hard links is replaced as a new file under this one
// name: its other names keep the old content.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

struct ReplaceError {
  enum class Step : std::uint8_t {
    Write,   // making, writing or flushing the temporary file
    Rename,  // putting it in the place of the target
  };
  Step step = Step::Write;
  int code = 0;           // errno
  std::string temporary;  // the temporary file's path (the one tried when none could be made)
};

class FileReplacement {
 public:
  // Makes the temporary file beside the file `path` names. With `mode`, the
  // new file takes those permission bits; otherwise a replaced file's own, or
  // the default of a new file.
  static std::expected<FileReplacement, ReplaceError> begin(const std::string& path,
                                                           std::optional<mode_t> mode = std::nullopt);
  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  ~FileReplacement();  // an unfinished temporary file is removed

  // Appends bytes. After the first failure every later write fails too.
  bool write(const void* data, std::size_t size);
  // Copies the rest of an open file. False on failure, recorded as by write.
  bool copy_from(int source_fd);
  // The first failure of write or copy_from (errno), or 0.
  int write_error() const { return write_error_; }

  // Flushes the temporary file and renames it over the target.
  std::expected<void, ReplaceError> commit();

  const std::string& temporary() const { return temporary_; }
  const std::string& target() const { return target_; }

 private:
  FileReplacement() = default;
  void discard();

  int fd_ = -1;
  std::string temporary_;
  std::string target_;  // the path the rename replaces: links resolved
  std::optional<mode_t> mode_;
  std::optional<std::pair<uid_t, gid_t>> owner_;
  int write_error_ = 0;
};

// Replaces the file at `path` with these bytes.
std::expected<void, ReplaceError> replace_file(const std::string& path, std::string_view bytes);

// Copies a regular file over `to` the same way; the copy takes the source's
// permission bits. The error is an errno value.
std::expected<void, int> copy_file_replacing(const std::string& from, const std::string& to);

// True when both paths name one existing file (device and inode, links followed).
bool same_file(const std::string& a, const std::string& b);
