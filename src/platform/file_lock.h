#pragma once
// An exclusive advisory lock (flock) on a lock file of our own, which
// running copies of the program take around reading, merging and rewriting
// a per-user file, so that two of them never interleave those steps.
#include <chrono>
#include <optional>
#include <string>

// How long a save of a per-user file waits for another running copy to
// finish writing it.
inline constexpr std::chrono::milliseconds kUserFileLockPatience{5000};

class FileLock {
 public:
  // Takes the lock on the file at the path (made when missing), waiting at
  // most `patience` for another holder to let go. None when the lock file
  // cannot be opened or the lock was not had in time.
  static std::optional<FileLock> acquire(const std::string& path, std::chrono::milliseconds patience);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock();  // lets go

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};
