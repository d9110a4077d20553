#include "platform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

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

// The user's home folder in the password database; none when it has no
// entry or no absolute folder there.
std::optional<std::string> home_from_password_database() {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
  for (;;) {
    passwd entry {};
    passwd* found = nullptr;
    const int err = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (err == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (err != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
    return std::string(found->pw_dir);
  }
}

// HOME as set; an empty or relative one (which would put the files wherever
// the program happens to be started) gives way to the password database.
// Without HOME there is no home folder.
std::optional<std::string> home_folder() {
  std::optional<std::string> home = env("HOME");
  if (!home) return std::nullopt;
  if (home->starts_with('/')) return home;
  return home_from_password_database();
}

std::optional<std::string> quillora_folder(const char* windows_name, const char* xdg_name, const char* home_rest) {
  if (auto value = folder_env(windows_name)) return join_path(*value, "Quillora");
  if (auto value = folder_env(xdg_name)) return join_path(*value, "Quillora");
  if (auto home = home_folder()) return join_path(join_path(*home, home_rest), "Quillora");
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

std::optional<std::string> absolute_path(const std::string& path) {
  if (path.starts_with('/')) return path;
  // $PWD when it names the working folder, which keeps the links it went through.
  char* folder = ::get_current_dir_name();
  if (folder == nullptr) return std::nullopt;
  std::string out = folder;
  std::free(folder);
  if (out.empty() || out.front() != '/') return std::nullopt;  // an unreachable folder
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part = std::string_view(path).substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (out.back() != '/') out += '/';
      out += part;
    }
    start = end + 1;
  }
  return out;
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
