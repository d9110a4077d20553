#pragma once
// Where the program's window lays out a named widget (ui/item_rects.h): the
// same window drawn headless at scale 1, with the program's theme and fonts
// and its first size, so that a test clicks the widget where the toolkit put
// it instead of at a fixed offset.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

// The middle of widget `name` once each of `clicks` was clicked in turn (a
// menu, then an item of it), in a window that shows a ready document of
// `pages` pages (none: the start page); none when no such widget is drawn.
std::optional<ImVec2> headless_item_centre(const std::vector<std::string>& clicks, const std::string& name,
                                           std::size_t pages = 0);
