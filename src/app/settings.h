#pragma once
// Writing the language choice into settings.json, keeping the file's other keys.
#include <optional>
#include <string>

#include "text.h"

// The new file text: the old object (or a new one when the text is missing or
// not a JSON object) with `language` set, keys ascending, two-space indent.
std::string settings_with_language(const std::optional<std::string>& old_text, Language language);
// Writes settings.json at the path; failures are ignored.
void save_language_setting(const std::string& path, Language language);
