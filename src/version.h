#pragma once
// The program's own version, as the build names it (CMake's project version),
// and the PDFium build it embeds.
#include <string_view>

inline constexpr std::string_view APP_VERSION = QUILLORA_VERSION;

// The PDFium build the embedded engine image holds; it names the library file.
inline constexpr const char* kEngineBuild = "7834";
