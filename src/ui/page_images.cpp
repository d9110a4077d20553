#include "ui/page_images.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/opaque_images.h"

static_assert(std::is_same_v<ImTextureID, TextureId>, "textures are handed to Dear ImGui as they are");

namespace {
constexpr float kPlaceholderSize = 20.0f;
constexpr ImU32 kPlaceholderColour = IM_COL32(106, 115, 125, 255);
constexpr const char* kPlaceholder = "\xE2\x80\xA6";  // …
}  // namespace

std::optional<std::array<ImVec2, 2>> own_size_rect(const Texture& texture, ImVec2 min, ImVec2 max,
                                                    float pixels_per_point) {
  const float width = (max.x - min.x) * pixels_per_point;
  const float height = (max.y - min.y) * pixels_per_point;
  if (!(std::fabs(width - static_cast<float>(texture.width())) <= 1.0f) ||
      !(std::fabs(height - static_cast<float>(texture.height())) <= 1.0f))
    return std::nullopt;
  const ImVec2 at(std::round(min.x * pixels_per_point) / pixels_per_point,
                  std::round(min.y * pixels_per_point) / pixels_per_point);
  return std::array<ImVec2, 2>{at, ImVec2(at.x + static_cast<float>(texture.width()) / pixels_per_point,
                                          at.y + static_cast<float>(texture.height()) / pixels_per_point)};
}

void draw_page_image(ImDrawList* draw, const DocumentTab& tab, std::uint16_t page, ImVec2 min, ImVec2 max) {
  const auto found = tab.page_textures.find(page);
  if (found != tab.page_textures.end() && found->second.texture) {
    // The image covers its white sheet and is opaque: nothing under it is
    // blended. One rendered for this size is put on whole pixels, texel for
    // pixel (sharper than sampling it half a pixel off, and cheaper).
    const Texture& texture = found->second.texture;
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
    const std::optional<std::array<ImVec2, 2>> exact = own_size_rect(texture, min, max, scale);
    TextureId nearest = exact ? texture.id() : nullptr;
    draw->AddCallback(opaque_image_begin, nearest);
    draw->AddImage(texture.id(), exact ? (*exact)[0] : min, exact ? (*exact)[1] : max, ImVec2(0, 0), ImVec2(1, 1),
                   IM_COL32_WHITE);
    draw->AddCallback(opaque_image_end, nearest);
    return;
  }
  draw->AddRectFilled(min, max, IM_COL32_WHITE);
  ImFont* font = ImGui::GetFont();
  const ImVec2 size = font->CalcTextSizeA(kPlaceholderSize, std::numeric_limits<float>::max(), 0.0f, kPlaceholder);
  const ImVec2 at((min.x + max.x - size.x) * 0.5f, (min.y + max.y - size.y) * 0.5f);
  draw->AddText(font, kPlaceholderSize, at, kPlaceholderColour, kPlaceholder);
}

std::uint32_t render_width_pixels(float pixels_per_point, float width_points) {
  const double pixels = std::round(static_cast<double>(pixels_per_point * width_points));
  if (std::isnan(pixels) || pixels <= 0) return 0;
  // Checked before the cast, because converting a double beyond the target's range is undefined.
  // An ordinary case: 1.5 pixels per point times 595 points is 892.5, which gives 893.
  if (pixels >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(pixels);
}

void prune_page_images(DocumentTab& tab, std::uint16_t smallest_drawn, std::uint16_t largest_drawn) {
  // Worked out in int so that the lower bound can go below 0 before it is clamped: with pages 3 to
  // 5 drawn and a margin of 6, pages 0 to 11 are kept.
  const int lo = std::max(0, static_cast<int>(smallest_drawn) - kKeptPageMargin);
  const int hi = static_cast<int>(largest_drawn) + kKeptPageMargin;
  const auto outside = [&](std::uint16_t page) { return page < lo || page > hi; };
  std::erase_if(tab.page_textures, [&](const auto& entry) { return outside(entry.first); });
  std::erase_if(tab.requested_renders, [&](const RenderKey& key) {
    return key.kind == RenderKind::Page && (key.serial != tab.render_generation || outside(key.page));
  });
}

void bound_undrawn_page_images(DocumentTab& tab, std::uint16_t smallest_drawn, std::uint16_t largest_drawn,
                               std::size_t budget) {
  const auto distance = [&](std::uint16_t page) {
    if (page < smallest_drawn) return smallest_drawn - page;
    if (page > largest_drawn) return page - largest_drawn;
    return 0;
  };
  // Collected first, because erasing from page_textures while looping over it would invalidate the
  // iteration.
  std::vector<std::pair<int, std::uint16_t>> undrawn;  // (distance, page)
  for (const auto& [page, image] : tab.page_textures)
    if (distance(page) > 0) undrawn.emplace_back(distance(page), page);
  std::sort(undrawn.begin(), undrawn.end());  // nearest first
  std::size_t held = 0;
  for (const auto& [away, page] : undrawn) {
    const Texture& texture = tab.page_textures.at(page).texture;
    held += static_cast<std::size_t>(texture.width()) * texture.height() * 4;
    // held also counts released images, so once the budget is passed everything farther away goes
    // too. With 16 MiB and images of 1000 by 1400 pixels (5,600,000 bytes each), two fit, and the
    // third brings the sum to 16,800,000 and is released.
    if (held <= budget) continue;
    tab.page_textures.erase(page);
    std::erase_if(tab.requested_renders, [page = page](const RenderKey& key) {
      return key.kind == RenderKind::Page && key.page == page;
    });
  }
}
