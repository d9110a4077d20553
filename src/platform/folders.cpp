/*
 * Works out the per-user folders from environment variables and creates folder chains on demand.
 * The lookups only build paths and touch no disk; a caller that wants to write must call
 * create_folders first.
 */
#include "platform/folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied because a later change to the environment may invalidate getenv's pointer.
  return std::string(value);
}

// A folder variable counts only with an absolute path: an empty or relative
// one would put the files wherever the program happens to be started.
std::optional<std::string> folder_env(const char* name) {
  std::optional<std::string> value = env(name);
  if (!value || !value->starts_with('/')) return std::nullopt;
  return value;
}

// The first usable variable wins. With only HOME=/home/u set and ".config" as the rest, the result
// is /home/u/.config/Quillora.
std::optional<std::string> quillora_folder(const char* windows_name, const char* xdg_name, const char* home_rest) {
  if (auto value = folder_env(windows_name)) return join_path(*value, "Quillora");
  if (auto value = folder_env(xdg_name)) return join_path(*value, "Quillora");
  if (auto home = env("HOME")) return join_path(join_path(*home, home_rest), "Quillora");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> settings_folder() { return quillora_folder("APPDATA", "XDG_CONFIG_HOME", ".config"); }

std::optional<std::string> local_folder() { return quillora_folder("LOCALAPPDATA", "XDG_DATA_HOME", ".local/share"); }

std::string temp_folder() {
  if (auto value = env("TMPDIR"); value && !value->empty()) return *value;
  return "/tmp";
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

int create_folders(const std::string& path) {
  if (path.empty()) return ENOENT;
  struct stat st {};
  // An existing path ends the recursion; stat follows links, so a link to a folder counts as one.
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  // Make the parent first; "/" and "." need no making.
  std::string::size_type slash = path.find_last_not_of('/');
  // Trailing slashes are skipped before looking for the parent: "/a/b/" gives slash 2 and parent
  // "/a", while "a" and "/a" have none to make.
  slash = slash == std::string::npos ? std::string::npos : path.rfind('/', slash);
  if (slash != std::string::npos && slash > 0) {
    if (int err = create_folders(path.substr(0, slash)); err != 0) return err;
  }
  // EEXIST is tolerated because another process may create the folder after the first stat; the
  // stat below confirms that it really is a folder.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  if (::stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}
