#pragma once
// The program's own version, as the build names it (CMake's project version).
#include <string_view>

inline constexpr std::string_view APP_VERSION = QUILLORA_VERSION;
