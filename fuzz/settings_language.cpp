// settings.json and the language table: any bytes give a language or none,
// and writing the language back keeps the file's other keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/json_text.h"
#include "app/settings.h"
#include "app/startup.h"

namespace {

std::size_t depth(const nlohmann::json& value) {
  if (!value.is_structured()) return 0;
  std::size_t deepest = 0;
  for (const nlohmann::json& child : value) deepest = std::max(deepest, depth(child));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The table ignores surrounding white space, ASCII or not.
  const std::optional<Language> word = parse_language(text);
  if (parse_language(" \t" + std::string(text) + "\xE3\x80\x80") != word) std::abort();

  const std::optional<Language> language = language_from_settings(text);
  const std::optional<nlohmann::json> value = parse_json_text(text);
  if (value && depth(*value) > kMaxJsonDepth) std::abort();
  if (language && (!value || !value->is_object())) std::abort();

  // Setting the language keeps every other key of an object and reads back.
  for (Language chosen : {Language::English, Language::Indonesian}) {
    const std::string written = settings_with_language(std::string(text), chosen);
    if (language_from_settings(written) != chosen) std::abort();
    std::optional<nlohmann::json> back = parse_json_text(written);
    if (!back || !back->is_object()) std::abort();
    if (value && value->is_object()) {
      nlohmann::json old = *value;
      old.erase("language");
      back->erase("language");
      if (*back != old) std::abort();
    }
  }
  return 0;
}
