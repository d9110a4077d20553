#pragma once
// Whole-file reads and replacing writes for the small per-user files.
#include <optional>
#include <string>
#include <string_view>

// The file's bytes, or none when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::string& path);

// Writes through a temporary sibling renamed over the target, so a failed
// write leaves the old content in place. False on failure.
bool write_file_replacing(const std::string& path, std::string_view bytes);

// The folder part of a path ("" when it has none).
std::string parent_folder(const std::string& path);
