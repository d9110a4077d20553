#pragma once
// Which file a path names, and whether it is still the same file with the
// same content as far as the file system tells: device, inode, size and
// modification time. A file renamed over the name, or rewritten in place,
// gives another identity.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_seconds = 0;
  long modified_nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity file_identity(const struct stat& st);
// The identity of the file the path names, links followed; none when there is none.
std::optional<FileIdentity> file_identity_at(const std::string& path);
