#include "app/settings.h"

#include "app/json_text.h"
#include "platform/folders.h"
#include "platform/whole_file.h"

bool settings_text_usable(std::string_view text) {
  std::optional<nlohmann::json> value = parse_json_text(text);
  return value && value->is_object();
}

std::string settings_with_language(const std::optional<std::string>& old_text, Language language) {
  nlohmann::json object = nlohmann::json::object();
  if (old_text) {
    if (std::optional<nlohmann::json> read = parse_json_text(*old_text); read && read->is_object())
      object = std::move(*read);
  }
  object["language"] = language == Language::Indonesian ? "id" : "en";
  // nlohmann's object keeps its keys sorted; dump(2) has no final line break.
  return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void save_language_setting(const std::string& path, Language language) {
  // A refused file (a FIFO, a device, a huge file) is not replaced: the
  // choice then lasts for this run only.
  if (is_refused_small_file(path)) return;
  const std::string text = settings_with_language(read_whole_file(path), language);
  if (const std::string folder = parent_folder(path); !folder.empty()) create_folders(folder);
  write_file_replacing(path, text);  // failures are ignored
}
