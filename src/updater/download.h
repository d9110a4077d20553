#pragma once
// Fetching an installer: its published SHA-256 digest first, then the file
// itself, streamed into "<name>.part" while it is hashed, kept under its
// final name only when the digests match.
#include <cstdint>
#include <string>
#include <vector>

#include "error.h"
#include "updater/http_agent.h"

inline constexpr std::size_t kDownloadBufferSize = 65536;

// The one buffer of a download, zero-filled.
std::vector<std::uint8_t> new_download_buffer();

// The folder Quillora in the temporary folder.
std::string download_folder();

// The name the address gives the file: what follows its last "/".
std::string installer_file_name(const std::string& address);

// Returns the path of the verified file, made executable.
Result<std::string> download_installer(HttpAgent& agent, const std::string& address);
