#include <cmath>
#include <limits>
#include <set>

#include "ui/page_images.h"
#include "view_fixture.h"

namespace {

// The id is a plain number dressed as a texture handle, so no graphics device is needed. With a
// counter given, the release callback adds one to it, which lets a test count freed images.
Texture fake_texture(int id, int* released = nullptr) {
  return Texture(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)), 10, 10, [released](ImTextureID) {
    if (released) ++*released;
  });
}

// Looks in this window's own draw list, not in those of child windows. A command without elements
// paints nothing, so naming the texture is not enough.
bool drawn_with(ImGuiWindow* window, ImTextureID id) {
  for (const ImDrawCmd& cmd : window->DrawList->CmdBuffer)
    if (cmd.TextureId == id && cmd.ElemCount > 0) return true;
  return false;
}

}  // namespace

TEST(RenderWidth, RoundsHalvesAwayAndSaturates) {
  struct Case {
    float ppp, width;
    std::uint32_t pixels;
  };
  // 1.5 x 400.2 is 600.3 and gives 600. The halves 0.5 and 2.5 tell rounding away from zero (1 and
  // 3) from rounding to even (0 and 2). Negative and NaN products give 0, and 1e10 stops at the
  // largest 32-bit value, since converting a float outside the integer's range is undefined.
  const std::vector<Case> cases = {
      {1.5f, 400.2f, 600},
      {1.0f, 0.5f, 1},
      {1.0f, 2.5f, 3},
      {1.0f, -3.0f, 0},
      {1.0f, std::numeric_limits<float>::quiet_NaN(), 0},
      {1e10f, 1.0f, std::numeric_limits<std::uint32_t>::max()},
  };
  for (const Case& c : cases) EXPECT_EQ(render_width_pixels(c.ppp, c.width), c.pixels) << c.ppp << " x " << c.width;
}

TEST(OwnSizeRect, AnImageOfItsOwnSizeLiesOnWholePixels) {
  struct Case {
    std::uint32_t width, height;
    ImVec2 min, max;
    float ppp;
    std::optional<std::array<float, 4>> drawn;  // x0, y0, x1, y1 in points
  };
  const std::vector<Case> cases = {
      // A fit-width page half a pixel off: put on the pixel, texel for pixel.
      {1134, 1468, {16, 90.67f}, {1150, 1558.2f}, 1.0f, std::array<float, 4>{16, 91, 1150, 1559}},
      {1134, 1468, {16, -1390.86f}, {1150, 76.67f}, 1.0f, std::array<float, 4>{16, -1391, 1150, 77}},
      // At two pixels a point the corner goes to the nearest half point.
      {400, 500, {10.3f, 20.2f}, {210.3f, 270.2f}, 2.0f, std::array<float, 4>{10.5f, 20, 210.5f, 270}},
      // An older zoom's image is stretched over the rectangle instead.
      {800, 1000, {0, 0}, {600, 750}, 1.0f, std::nullopt},
      {600, 752, {0, 0}, {600, 750}, 1.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    const Texture texture(reinterpret_cast<ImTextureID>(std::uintptr_t{1}), c.width, c.height, [](ImTextureID) {});
    const auto rect = own_size_rect(texture, c.min, c.max, c.ppp);
    ASSERT_EQ(rect.has_value(), c.drawn.has_value()) << c.width << "x" << c.height;
    if (!rect) continue;
    EXPECT_FLOAT_EQ((*rect)[0].x, (*c.drawn)[0]);
    EXPECT_FLOAT_EQ((*rect)[0].y, (*c.drawn)[1]);
    EXPECT_FLOAT_EQ((*rect)[1].x, (*c.drawn)[2]);
    EXPECT_FLOAT_EQ((*rect)[1].y, (*c.drawn)[3]);
  }
}

class ImagesTest : public ViewFixture {};

TEST_F(ImagesTest, EachPageIsRequestedOncePerGeneration) {
  // At zoom 1 a page is 300.15 x 4/3 = 400.2 points wide and about 533 high. With gaps of 14, page
  // 1 starts near 561, just inside a view 600 high, and page 2 lies below it.
  pages(3, PageSize{300.15f, 400});
  tab_.fit = FitMode::Zoom;
  ImGui::GetIO().DisplayFramebufferScale = ImVec2(1.5f, 1.5f);
  frame();
  frame();
  std::vector<cmd::RenderPage> renders = sent_of<cmd::RenderPage>();
  ASSERT_EQ(renders.size(), 2u);  // pages 0 and 1 are in view, each asked for once
  EXPECT_EQ(renders[0].page, 0);
  EXPECT_EQ(renders[0].width, 600u);  // 400.2 points at 1.5 pixels per point
  EXPECT_EQ(renders[0].serial, 1u);
  EXPECT_EQ(renders[0].doc, 7u);
  EXPECT_EQ(renders[0].kind, RenderKind::Page);

  // A new generation asks again, and its first frame drops the old keys.
  tab_.rotation = 90;
  tab_.render_generation = 2;
  frame();
  renders = sent_of<cmd::RenderPage>();
  ASSERT_FALSE(renders.empty());
  EXPECT_EQ(renders[0].serial, 2u);
  EXPECT_EQ(renders[0].rotation, 90);
  for (const RenderKey& key : tab_.requested_renders) EXPECT_EQ(key.serial, 2u);
}

TEST_F(ImagesTest, AnOlderImageStaysStretchedUntilTheNewOneArrives) {
  pages(2, PageSize{600, 800});
  tab_.fit = FitMode::Zoom;
  tab_.render_generation = 5;
  // The image carries serial 4 while the tab is at 5, so it is stale but still drawable.
  tab_.page_textures[0] = PageTexture{4, fake_texture(41)};
  frame();
  EXPECT_TRUE(drawn_with(view_window(), reinterpret_cast<ImTextureID>(41)));
  // Still requested for the current generation; page 1 has only its placeholder.
  std::vector<cmd::RenderPage> renders = sent_of<cmd::RenderPage>();
  ASSERT_EQ(renders.size(), 1u);
  EXPECT_EQ(renders[0].page, 0);
  EXPECT_EQ(renders[0].serial, 5u);

  // An image of the current generation is not asked for again.
  tab_.page_textures[0] = PageTexture{5, fake_texture(42)};
  // With the remembered keys gone, only the serial of the image itself can hold back a second
  // request.
  tab_.requested_renders.clear();
  frame();
  EXPECT_TRUE(sent_of<cmd::RenderPage>().empty());
}

TEST_F(ImagesTest, PruningKeepsSixPagesOnEachSideOfTheDrawnOnes) {
  pages(100, PageSize{600, 800});
  int released = 0;
  for (int page = 0; page < 100; ++page) {
    // Ids start at 1, so that page 0 does not get the null handle.
    tab_.page_textures[static_cast<std::uint16_t>(page)] = PageTexture{1, fake_texture(page + 1, &released)};
    tab_.requested_renders.insert(RenderKey{1, static_cast<std::uint16_t>(page), RenderKind::Page});
  }
  // Page 2 is far outside the kept range, so this key survives only because pruning leaves
  // thumbnails alone.
  tab_.requested_renders.insert(RenderKey{0, 2, RenderKind::Thumbnail});
  tab_.requested_renders.insert(RenderKey{0, 40, RenderKind::Page});  // an older generation
  // Drawn pages 39 to 41 widened by six give 33 to 47, which is 15 pages. The old key for page 40
  // goes although its page is in range, because its serial is not the current one.
  prune_page_images(tab_, 39, 41);

  std::set<int> kept;
  for (const auto& [page, image] : tab_.page_textures) kept.insert(page);
  std::set<int> expected;
  for (int page = 33; page <= 47; ++page) expected.insert(page);
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(released, 100 - 15);
  EXPECT_TRUE(tab_.requested_renders.contains(RenderKey{0, 2, RenderKind::Thumbnail}));
  EXPECT_FALSE(tab_.requested_renders.contains(RenderKey{0, 40, RenderKind::Page}));
  EXPECT_FALSE(tab_.requested_renders.contains(RenderKey{1, 10, RenderKind::Page}));
  EXPECT_EQ(tab_.requested_renders.size(), 15u + 1);

  // Scrolling back to page 10 asks for it again.
  tab_.fit = FitMode::Zoom;
  // A page is now only about 107 points high, so several are in view and the loop below looks for
  // page 10 among their requests.
  tab_.zoom = 0.1f;
  tab_.scroll_request = ScrollRequest{1, 10};
  sent();
  frame();
  bool asked = false;
  for (const cmd::RenderPage& r : sent_of<cmd::RenderPage>()) asked = asked || r.page == 10;
  EXPECT_TRUE(asked);
}

TEST_F(ImagesTest, PageListsOfFarPagesGoWithTheirImages) {
  pages(100, PageSize{600, 800});
  tab_.fit = FitMode::Zoom;
  for (int n = 0; n < 100; ++n) {
    const auto page = static_cast<std::uint16_t>(n);
    tab_.page_textures[page] = PageTexture{1, fake_texture(n + 1)};
    tab_.page_chars[page] = std::vector<PageChar>(50, PageChar{Rect{0, 0, 1, 1}, 'a'});
    // The requested sets must shrink together with the lists. A page left in one after its list
    // was dropped would count as asked for and stay without data.
    tab_.chars_requested.insert(page);
    tab_.page_marks[page] = {};
    tab_.marks_requested.insert(page);
    tab_.form_fields[page] = {};
    tab_.fields_requested.insert(page);
  }
  // Page 90 is far from page 40, so only the open edit can keep its form fields.
  tab_.field_edit = FieldEdit{.annot_index = 3, .page = 90};
  tab_.scroll_request = ScrollRequest{1, 40};
  frame();
  frame();

  const auto pages_of = [](const auto& map) {
    std::set<int> out;
    for (const auto& entry : map) out.insert(entry.first);
    return out;
  };
  // The pages kept depend on which rows are in view, so the surviving textures serve as the
  // measure for the other lists. The bound of 30 makes sure that something was really dropped.
  const std::set<int> kept = pages_of(tab_.page_textures);
  ASSERT_TRUE(kept.contains(40));
  ASSERT_LT(kept.size(), 30u);
  EXPECT_EQ(pages_of(tab_.page_chars), kept);
  EXPECT_EQ(std::set<int>(tab_.chars_requested.begin(), tab_.chars_requested.end()), kept);
  EXPECT_EQ(pages_of(tab_.page_marks), kept);
  EXPECT_EQ(std::set<int>(tab_.marks_requested.begin(), tab_.marks_requested.end()), kept);
  // The page being edited in place keeps its fields.
  std::set<int> with_edit = kept;
  with_edit.insert(90);
  EXPECT_EQ(pages_of(tab_.form_fields), with_edit);
  EXPECT_EQ(std::set<int>(tab_.fields_requested.begin(), tab_.fields_requested.end()), with_edit);

  // A page that comes back is asked for its marks again.
  sent();
  tab_.scroll_request = ScrollRequest{1, 10};
  frame();
  bool asked = false;
  for (const cmd::ListPageMarks& c : sent_of<cmd::ListPageMarks>()) asked = asked || c.page == 10;
  EXPECT_TRUE(asked);
}

TEST_F(ImagesTest, UndrawnImagesAreBoundInBytesNearestFirst) {
  int released = 0;
  const auto image = [&](int id, std::uint32_t side) {
    return Texture(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)), side, side,
                   [&released](ImTextureID) { ++released; });
  };
  // Pages 10 and 11 are drawn; 4 MB images on pages 5 … 16, a large one on page 11.
  for (int page = 5; page <= 16; ++page) {
    // At four bytes a pixel, a side of 1024 takes 4 MB and a side of 4096 takes 64 MB. Page 11
    // alone exceeds the 16 MB budget, so counting drawn images against it would leave no room for
    // the others.
    tab_.page_textures[static_cast<std::uint16_t>(page)] = PageTexture{1, image(page, page == 11 ? 4096 : 1024)};
    tab_.requested_renders.insert(RenderKey{1, static_cast<std::uint16_t>(page), RenderKind::Page});
  }
  tab_.requested_renders.insert(RenderKey{1, 3, RenderKind::Thumbnail});
  bound_undrawn_page_images(tab_, 10, 11, 16u << 20);

  // Four undrawn images fit: the nearest (9 and 12, then 8 and 13); drawn ones stay whatever their size.
  std::set<int> kept;
  for (const auto& [page, texture] : tab_.page_textures) kept.insert(page);
  EXPECT_EQ(kept, (std::set<int>{8, 9, 10, 11, 12, 13}));
  // Of the twelve images, two are drawn and four fit the budget, which leaves six to free.
  EXPECT_EQ(released, 6);
  // Released pages are asked for again when they come back; thumbnails are left alone.
  for (int page : {5, 6, 7, 14, 15, 16})
    EXPECT_FALSE(tab_.requested_renders.contains(RenderKey{1, static_cast<std::uint16_t>(page), RenderKind::Page}));
  EXPECT_TRUE(tab_.requested_renders.contains(RenderKey{1, 9, RenderKind::Page}));
  EXPECT_TRUE(tab_.requested_renders.contains(RenderKey{1, 3, RenderKind::Thumbnail}));
}
