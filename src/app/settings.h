#pragma once
// Writing the language choice into settings.json, keeping the file's other keys.
#include <optional>
#include <string>
#include <string_view>

#include "text.h"

// Whether the text is one JSON object, whose other keys a new language keeps.
bool settings_text_usable(std::string_view text);
// The new file text: the old object (or a new one when the text is missing or
// not a JSON object) with `language` set, keys ascending, two-space indent.
std::string settings_with_language(const std::optional<std::string>& old_text, Language language);
// Writes settings.json at the path; failures are ignored.
void save_language_setting(const std::string& path, Language language);
