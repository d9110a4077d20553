// The Pages list of the side panel.
#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "app/navigation.h"
#include "app/thumbnails.h"
#include "ui/item_rects.h"
#include "ui/page_images.h"
#include "ui/side_panel.h"
#include "ui/text_size.h"

namespace {

constexpr ImU32 kGrey = IM_COL32(106, 115, 125, 255);
constexpr ImU32 kCurrentBorder = IM_COL32(27, 110, 194, 255);
constexpr ImU32 kBorder = IM_COL32(208, 215, 222, 255);
constexpr float kPageNumberSize = 11.0f;

// Once per page while the key stays: serial 0, so the worker never takes one
// thumbnail for a newer request of the same page.
void request_thumbnail(DocumentTab& tab, std::vector<cmd::RenderPage>& requests, std::uint16_t page,
                       float width_points) {
  // The insert is also the test: a key already in the set ends the call, so a thumbnail drawn
  // frame after frame before its image arrives is asked for once.
  if (!tab.requested_renders.insert(RenderKey{0, page, RenderKind::Thumbnail}).second) return;
  // A framebuffer scale of 0 counts as 1 here, so that the width asked for is not multiplied by
  // zero.
  const float pixels_per_point =
      ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
  requests.push_back(cmd::RenderPage{
      .kind = RenderKind::Thumbnail,
      .page = page,
      .rotation = tab.rotation,
      .width = render_width_pixels(pixels_per_point, width_points),
      .doc = tab.doc_id,
      .serial = 0,
  });
}

}  // namespace

void show_page_thumbnails(DocumentTab& tab, std::vector<cmd::RenderPage>& requests) {
  // The distance from one row's top to the next: the row's group plus the spacing the toolkit adds
  // below it. The clipper works out the pages in view from this number, so it must agree with the
  // height show_thumbnail_rows gives each row.
  const float row_height = kThumbnailRowHeight + ImGui::GetStyle().ItemSpacing.y;
  if (ImGui::BeginChild("thumbnails", ImVec2(0, 0), false)) {
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(tab.page_count()), row_height);
    // The clipper may hand out several separate ranges, and its DisplayEnd is exclusive. These two
    // span them all: ranges 0 to 2 and 10 to 14 give first 0 and last 13. A first of -1 means that
    // no row was built, and then nothing is released.
    int first = -1, last = -1;
    while (clipper.Step()) {
      if (clipper.DisplayStart >= clipper.DisplayEnd) continue;
      show_thumbnail_rows(clipper.DisplayStart, clipper.DisplayEnd - 1, tab, requests);
      first = first < 0 ? clipper.DisplayStart : std::min(first, clipper.DisplayStart);
      last = std::max(last, clipper.DisplayEnd - 1);
    }
    if (first >= 0)
      release_far_thumbnails(tab, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last),
                             kKeptThumbnailRows);
  }
  // Called whatever BeginChild returned, as the toolkit requires.
  ImGui::EndChild();
  forget_thumbnail_requests_while_none(tab);
}

// `last` is itself shown, unlike the clipper's exclusive end, hence the - 1 at the call.
void show_thumbnail_rows(int first, int last, DocumentTab& tab, std::vector<cmd::RenderPage>& requests) {
  for (int row = first; row <= last && row < static_cast<int>(tab.page_count()); ++row) {
    const auto page = static_cast<std::uint16_t>(row);
    const PageSize size = thumbnail_size(tab.page_sizes[page], tab.rotation);
    const float available = ImGui::GetContentRegionAvail().x;
    const float left = ImGui::GetCursorPosX();
    const float top = ImGui::GetCursorPosY();
    // Room for any 32-bit number: a sign, ten digits and the closing zero.
    char number[12];
    std::snprintf(number, sizeof number, "%d", row + 1);
    float number_width;
    {
      ScopedTextSize text_size(kPageNumberSize);
      number_width = ImGui::CalcTextSize(number).x;
    }
    ImGui::PushID(row);
    ImGui::BeginGroup();
    // Centres the image; one wider than the panel starts at the left edge instead of at a negative
    // offset.
    ImGui::SetCursorPosX(left + std::max(0.0f, (available - size.width) / 2));
    show_thumbnail(ImVec2(size.width, size.height), page, tab, requests);
    ImGui::SetCursorPosX(left + std::max(0.0f, (available - number_width) / 2));
    sized_label(number, kPageNumberSize, kGrey);
    // Every row is equally tall, as the clipper counts on.
    const float used = ImGui::GetCursorPosY() - top;
    // `used` already contains the spacing below the number, so the filler ends exactly
    // kThumbnailRowHeight under `top`. A shorter row would make the clipper's positions drift from
    // the real ones.
    if (used < kThumbnailRowHeight) {
      ImGui::SetCursorPosX(left);
      ImGui::Dummy(ImVec2(1, kThumbnailRowHeight - used));
    }
    ImGui::EndGroup();
    ImGui::PopID();
  }
}

void show_thumbnail(ImVec2 size, std::uint16_t page, DocumentTab& tab, std::vector<cmd::RenderPage>& requests) {
  // Read before the button, which moves the cursor on; the image is then drawn over the button's
  // area.
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + size.x, min.y + size.y);
  const bool clicked = ImGui::InvisibleButton("##thumbnail", size);
  note_item(fmt::format("thumbnail:{}", page));
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(min, max, IM_COL32_WHITE);
  const auto found = tab.thumbnails.find(page);
  // A page can have an entry without an image, so both are tested; in either case the white sheet
  // stays visible and the thumbnail is requested.
  if (found != tab.thumbnails.end() && found->second) {
    draw->AddImage(found->second.id(), min, max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE);
  } else {
    request_thumbnail(tab, requests, page, size.x);
  }
  const bool current = page == tab.current_page;
  // Drawn last, so that the image does not cover the border.
  draw->AddRect(min, max, current ? kCurrentBorder : kBorder, 0.0f, 0, current ? 2.0f : 1.0f);
  if (clicked) go_to_page(tab, page);
}
