#pragma once
// Whether this copy was installed by a setup program (which leaves its
// uninstaller, "unins*.exe", beside the executable; `cmake --install` leaves
// "uninstall-quillora") or is a portable copy.
#include <string>

// Looks beside the running executable; false when that cannot be read.
bool is_installed_copy();

// Whether one entry name (valid UTF-8) is such an uninstaller: exactly
// "uninstall-quillora", or "unins*.exe" in any mix of case. Another
// program's uninstall script beside the executable (as in /usr/local/bin)
// marks nothing.
bool marks_installed_copy(const std::string& name);

// The same test for one folder.
bool folder_marks_installed_copy(const std::string& folder);
