#pragma once
// Page images of the document view: whatever image a page has is drawn
// stretched into its rectangle until the current one arrives (the app asks
// for it, app/page_caches.h), and images far from the drawn pages are
// released.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <imgui.h>

#include "app/app_state.h"

// Pages kept on each side of the drawn ones.
inline constexpr int kKeptPageMargin = 6;

// The page's sheet: its texture over its rectangle, else white with the "…" placeholder.
void draw_page_image(ImDrawList* draw, const DocumentTab& tab, std::uint16_t page, ImVec2 min, ImVec2 max);

// Where a texture rendered for that rectangle (within a pixel of its size)
// lies texel for pixel: its size, from the rectangle's corner put on a whole
// pixel. None for a texture of another size (an older zoom's, stretched).
std::optional<std::array<ImVec2, 2>> own_size_rect(const Texture& texture, ImVec2 min, ImVec2 max,
                                                    float pixels_per_point);

// Physical pixels for a width in points: rounded half away from zero,
// 0 for negative or not-a-number, saturated at the u32 maximum.
std::uint32_t render_width_pixels(float pixels_per_point, float width_points);

// Drops textures and page-image requests outside the drawn pages and their
// margins, and requests of older generations. Thumbnail requests stay.
void prune_page_images(DocumentTab& tab, std::uint16_t smallest_drawn, std::uint16_t largest_drawn);

// Bytes the textures of pages that are not drawn may hold together, whatever
// the margin: at a large size a dozen page images would be a hundred MB.
inline constexpr std::size_t kUndrawnImageBudget = 16u << 20;

// Releases the textures (and their requests, so they are asked for again) of
// pages outside the drawn ones, farthest first, until those left hold at most
// `budget` bytes.
void bound_undrawn_page_images(DocumentTab& tab, std::uint16_t smallest_drawn, std::uint16_t largest_drawn,
                               std::size_t budget);
