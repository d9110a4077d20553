#include "error.h"

#include <cstring>

std::string Error::to_string() const {
  std::string out;
  for (const std::string& part : chain_) {
    if (!out.empty()) out += ": ";
    out += part;
  }
  return out;
}

std::string system_error_text(int errno_value) {
  char buffer[256];
  // GNU strerror_r returns a pointer that may or may not be into buffer.
  const char* text = strerror_r(errno_value, buffer, sizeof buffer);
  return text;
}

Error system_error(int errno_value) { return Error(system_error_text(errno_value)); }
