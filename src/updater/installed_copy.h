#pragma once
// Whether this copy was installed by a setup program (which leaves its
// uninstaller, "unins*.exe", beside the executable) or is a portable copy.
#include <string>

// Looks beside the running executable; false when that cannot be read.
bool is_installed_copy();

// The same test for one folder.
bool folder_marks_installed_copy(const std::string& folder);
