#include "updater/installed_copy.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>

#include "platform/whole_file.h"
#include "unicode_case.h"
#include "utf8.h"

bool marks_installed_copy(const std::string& name) {
  if (name == "uninstall-quillora") return true;
  const std::string lower = lower_case_full(name);
  return lower.starts_with("unins") && lower.ends_with(".exe");
}

bool folder_marks_installed_copy(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return false;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) return false;  // the end, or an error in the middle: no match came first
    // Files and folders alike; names that are not UTF-8 are repaired first.
    if (marks_installed_copy(to_valid_utf8(entry->d_name))) return true;
  }
}

bool is_installed_copy() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return false;
  const std::string folder = parent_folder(std::string(buffer, static_cast<std::size_t>(length)));
  if (folder.empty()) return false;
  return folder_marks_installed_copy(folder);
}
