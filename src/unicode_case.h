#pragma once
// Full Unicode case mapping (one character may become several, and a capital
// sigma at the end of a word becomes the final form).
#include <string>
#include <string_view>

// Lower-cases valid UTF-8 text with the language-neutral full mapping.
std::string lower_case_full(std::string_view text);
