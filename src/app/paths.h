#pragma once
// Paths as the tabs and the recent-files list see them. On Linux only '/'
// separates components; a backslash is an ordinary character of a name.
#include <string>
#include <string_view>

#include "pdf/protocol.h"
#include "utf8.h"

// The path's bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string path_to_text(std::string_view path);


// Two paths name the same document when their components are equal, byte for
// byte: repeated separators, "." components (other than a leading one) and a
// trailing separator are ignored; ".." is a name and is not resolved.
bool same_path(std::string_view a, std::string_view b);

// The tab title: the last component as text, or the whole path when it has
// no file name (the root, or a path ending in "..").
std::string path_title(std::string_view path);
