/*
 * Condenses stat results into comparable file identities.
 */
#include "platform/file_identity.h"

FileIdentity file_identity(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, static_cast<std::int64_t>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

std::optional<FileIdentity> file_identity_at(const std::string& path) {
  struct stat st {};
  // Any stat failure gives none, even a folder without search permission.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return file_identity(st);
}
