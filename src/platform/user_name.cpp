#include "platform/user_name.h"

#include <cstdlib>

std::optional<std::string> user_name_variable() {
  // USER is what a Linux session sets; USERNAME wins where it exists.
  for (const char* variable : {"USERNAME", "USER"}) {
    if (const char* value = std::getenv(variable)) return std::string(value);
  }
  return std::nullopt;
}
