#pragma once
// Whether this copy was installed by a setup program (which leaves its
// uninstaller, "unins*.exe", beside the executable; on Linux the install
// step leaves "uninstall-quillora") or is a portable copy.
#include <string>

// Looks beside the running executable; false when that cannot be read.
bool is_installed_copy();

// Whether one lower-cased entry name is such an uninstaller: it starts with
// "unins" and ends with ".exe" or has no extension at all.
bool marks_installed_copy(const std::string& name);

// The same test for one folder.
bool folder_marks_installed_copy(const std::string& folder);
