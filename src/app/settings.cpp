#include "app/settings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/folders.h"

std::string settings_with_language(const std::optional<std::string>& old_text, Language language) {
  nlohmann::json object = nlohmann::json::object();
  if (old_text) {
    nlohmann::json read = nlohmann::json::parse(*old_text, nullptr, false);
    if (!read.is_discarded() && read.is_object()) object = std::move(read);
  }
  object["language"] = language == Language::Indonesian ? "id" : "en";
  // nlohmann's object keeps its keys sorted; dump(2) has no final line break.
  return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void save_language_setting(const std::string& path, Language language) {
  std::optional<std::string> old_text;
  if (std::ifstream in(path, std::ios::binary); in) {
    std::ostringstream buffer;
    buffer << in.rdbuf();
    old_text = buffer.str();
  }
  const std::string text = settings_with_language(old_text, language);
  if (const std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0) {
    create_folders(path.substr(0, slash));
  }
  // Written whole beside the old file, then renamed over it.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      std::remove(temporary.c_str());
      return;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
}
