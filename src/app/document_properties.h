#pragma once
// The rows of the document properties window.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"

struct PropertyRow {
  Text label;
  std::string value;  // "—" for an empty one
};

// "{:.1} MB" of a size in bytes; 0.0 when the size is unknown.
std::string megabytes_text(std::optional<std::uint64_t> bytes);

// File, size, pages, then the document's information entries. The size is
// the file's as it is now on disk.
std::vector<PropertyRow> document_properties(const DocumentTab& tab);
