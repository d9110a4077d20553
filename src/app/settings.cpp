#include "app/settings.h"

#include <nlohmann/json.hpp>

#include "platform/folders.h"
#include "platform/whole_file.h"

std::string settings_with_language(const std::optional<std::string>& old_text, Language language) {
  nlohmann::json object = nlohmann::json::object();
  // A byte-order mark makes the text something other than plain JSON here,
  // as it does when the language is read.
  if (old_text && !old_text->starts_with("\xEF\xBB\xBF")) {
    nlohmann::json read = nlohmann::json::parse(*old_text, nullptr, false);
    if (!read.is_discarded() && read.is_object()) object = std::move(read);
  }
  object["language"] = language == Language::Indonesian ? "id" : "en";
  // nlohmann's object keeps its keys sorted; dump(2) has no final line break.
  return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void save_language_setting(const std::string& path, Language language) {
  const std::string text = settings_with_language(read_whole_file(path), language);
  if (const std::string folder = parent_folder(path); !folder.empty()) create_folders(folder);
  write_file_replacing(path, text);  // failures are ignored
}
