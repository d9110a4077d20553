#pragma once
// The small per-user files (settings, recent files, reading positions, the
// language file beside the program, markers): bounded reads and durable
// replacing writes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The largest per-user file that is read. Ours are far smaller; a bigger one
// is not ours to parse at start-up.
inline constexpr std::size_t kSmallFileLimit = 4u << 20;

// The bytes of a regular file of at most kSmallFileLimit bytes, links
// followed. None when it is missing or cannot be read, and none as well for a
// refused file: a FIFO, a device, a folder, or a bigger file.
std::optional<std::string> read_whole_file(const std::string& path);

// True when something exists at the path (links followed) that
// read_whole_file refuses or cannot read.
bool is_refused_small_file(const std::string& path);

// Replaces the file durably (a link's target is written, the link kept). A
// file that read_whole_file refuses or cannot read is left alone (what it
// holds is unknown), and so are bytes that it would refuse to read back. False when nothing was written.
bool write_file_replacing(const std::string& path, std::string_view bytes);

// The folder part of a path ("" when it has none).
std::string parent_folder(const std::string& path);
