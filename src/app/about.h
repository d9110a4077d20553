#pragma once
// What the About window says about this copy and its maker.
#include <string>
#include <string_view>

inline constexpr const char* kMaker = QUILLORA_MAKER;

// "1.9.0 (installed)" or "1.9.0 (portable)".
std::string about_version_text(bool installed);
// The same for the running copy, looked up at each call.
std::string this_copy_version_text();

// The host name of a web address ("https://www.example.org:8443/a" gives
// "www.example.org"), and the HTTPS home page of its host.
std::string host_name_of(std::string_view address);
std::string home_page_of(std::string_view address);
