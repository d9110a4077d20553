#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/pdf_writer.h"

using namespace testing_support;

namespace {

// RGBA of one pixel.
std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t x,
                                  std::uint32_t y) {
  const std::size_t at = (std::size_t(y) * width + x) * 4;
  return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
}
// Red and blue trade places when the engine's R, G, B, A order is lost.
constexpr std::array<std::uint8_t, 4> kRed{255, 0, 0, 255};
constexpr std::array<std::uint8_t, 4> kBlue{0, 0, 255, 255};
constexpr std::array<std::uint8_t, 4> kWhite{255, 255, 255, 255};

// A Letter page, red in its top-left 100 x 100 points and blue in the
// 100 x 100 points at its bottom right.
testpdf::Document corner_page() {
  testpdf::Document doc;
  doc.pages.push_back(
      {612, 792, testpdf::color_rect(255, 0, 0, 0, 692, 100, 100) + testpdf::color_rect(0, 0, 255, 512, 0, 100, 100)});
  return doc;
}

reply::Rendered render(Worker& worker, std::uint32_t width, std::uint16_t rotation, std::uint16_t page = 0) {
  worker.send(cmd::RenderPage{RenderKind::Page, page, rotation, width, 1, 7});
  return worker.expect<reply::Rendered>();
}

}  // namespace

TEST(Render, SizesFollowWidthClampAndRotation) {
  Worker worker;
  testpdf::Document doc = corner_page();
  doc.pages.push_back({612, 61.2f, ""});  // a strip, so the 8000-pixel image stays small
  doc.pages.push_back({612, 3825, ""});   // tall: 8000 wide it would take 1.6 GB
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), doc));
  struct Case {
    std::uint16_t page;
    std::uint32_t width;
    std::uint16_t rotation;
    std::uint32_t want_w, want_h;
  };
  const Case cases[] = {
      {0, 612, 0, 612, 792},   {0, 612, 90, 612, 473}, {0, 612, 450, 612, 473}, {0, 612, 45, 612, 792},
      {0, 612, 180, 612, 792}, {0, 612, 270, 612, 473}, {0, 0, 0, 16, 21},       {1, 100'000, 0, 8000, 800},
      // Past 36 million pixels the width gives way so that the height fits.
      {2, 8000, 0, 2400, 15000}, {2, 8000, 90, 8000, 1280}, {0, 8000, 0, 5274, 6825},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " rotation " << c.rotation);
    reply::Rendered got = render(worker, c.width, c.rotation, c.page);
    EXPECT_EQ(got.width, c.want_w);
    EXPECT_EQ(got.height, c.want_h);
    EXPECT_EQ(got.rgba.size(), std::size_t(got.width) * got.height * 4);
    EXPECT_LE(std::size_t(got.width) * got.height, 36'000'000u);
    EXPECT_EQ(got.serial, 7u);
    EXPECT_EQ(got.page, c.page);
  }
}

TEST(Render, PixelsLandWhereTheRotationPutsThem) {
  Worker worker;
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), corner_page()));

  reply::Rendered upright = render(worker, 612, 0);
  EXPECT_EQ(pixel(upright.rgba, 612, 50, 50), kRed);
  EXPECT_EQ(pixel(upright.rgba, 612, 562, 742), kBlue);
  EXPECT_EQ(pixel(upright.rgba, 612, 150, 50), kWhite);
  EXPECT_EQ(pixel(upright.rgba, 612, 50, 150), kWhite);

  // A clockwise quarter turn takes the top-left corner to the top right and
  // the bottom right to the bottom left.
  for (std::uint16_t rotation : {90, 450}) {
    reply::Rendered turned = render(worker, 792, rotation);
    ASSERT_EQ(turned.width, 792u);
    ASSERT_EQ(turned.height, 612u);
    EXPECT_EQ(pixel(turned.rgba, 792, 742, 50), kRed);
    EXPECT_EQ(pixel(turned.rgba, 792, 50, 562), kBlue);
    EXPECT_EQ(pixel(turned.rgba, 792, 50, 50), kWhite);
    EXPECT_EQ(pixel(turned.rgba, 792, 742, 562), kWhite);
  }
  // Half a turn: the corners swap.
  reply::Rendered upside = render(worker, 612, 180);
  EXPECT_EQ(pixel(upside.rgba, 612, 562, 742), kRed);
  EXPECT_EQ(pixel(upside.rgba, 612, 50, 50), kBlue);
}

TEST(Render, FailuresStaySilent) {
  Worker worker;
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), corner_page()));
  worker.send(cmd::RenderPage{RenderKind::Page, 1, 0, 612, 1, 1});  // past the last page
  worker.send(cmd::RenderPage{RenderKind::Page, 0, 0, 612, 2, 1});  // a document not held
  EXPECT_TRUE(worker.answers_nothing_before_a_follow_up());
}

TEST(Render, FormFieldValuesShowInTheImage) {
  Worker worker;
  testpdf::Document doc;
  doc.pages.push_back({612, 792, ""});
  // A text field with a value but no appearance stream: only the form layer draws it.
  doc.pages[0].annots.push_back(
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (WWWWWWWW) /Rect [100 600 500 660] /P @P /F 4"
      " /DA (/Helv 36 Tf 0 g) >>");
  doc.acroform = "<< /Fields [@W0] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv @F >> >> >>";
  reply::Opened opened = worker.open(1, testpdf::write(worker.dir.file("form.pdf"), doc));
  ASSERT_EQ(opened.form_kind, FormKind::AcroForm);

  reply::Rendered got = render(worker, 612, 0);
  ASSERT_EQ(got.width, 612u);
  int dark_inside = 0, dark_outside = 0;
  for (std::uint32_t y = 0; y < got.height; ++y)
    for (std::uint32_t x = 0; x < got.width; ++x) {
      if (pixel(got.rgba, 612, x, y)[0] >= 128) continue;
      const bool inside = x >= 100 && x < 500 && y >= 792 - 660 && y < 792 - 600;
      ++(inside ? dark_inside : dark_outside);
    }
  EXPECT_GT(dark_inside, 1000);  // eight wide glyphs at 36 points
  EXPECT_EQ(dark_outside, 0);
}

TEST(Snapshot, A4RendersAt200DpiAndCropsAsFramed) {
  Worker worker;
  testpdf::Document doc = corner_page();
  doc.pages.push_back({595.28f, 841.89f, testpdf::color_rect(0, 0, 255, 0, 741.89f, 100, 100)});
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), doc));
  auto snap = [&](std::uint16_t page, std::array<float, 4> area, std::uint16_t rotation = 0) {
    worker.send(cmd::Snapshot{page, rotation, 1, area});
    reply::Snapshot got = worker.expect<reply::Snapshot>();
    EXPECT_EQ(got.doc, 1u);
    EXPECT_TRUE(got.result.has_value()) << got.result.error();
    return got.result.value_or(RgbaImage{});
  };

  RgbaImage a4 = snap(1, {0, 0, 1, 1});
  EXPECT_EQ(a4.width, 1654u);
  EXPECT_EQ(a4.height, 2339u);
  EXPECT_EQ(pixel(a4.bytes, a4.width, 10, 10), kBlue);
  // A quarter turn swaps the sides before the dots are counted.
  EXPECT_EQ(snap(1, {0, 0, 1, 1}, 90).width, 2339u);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  RgbaImage full = snap(0, {0, 0, 1, 1});
  ASSERT_EQ(full.width, 1700u);  // 612 points at 200 dpi
  ASSERT_EQ(full.height, 2200u);
  struct Case {
    std::array<float, 4> area;
    std::uint32_t x, y, w, h;  // the expected crop of the full image
  };
  const Case cases[] = {
      {{0.5f, 0.5f, 0.5f, 0.5f}, 850, 1100, 1, 1},   // a point still gives a pixel
      {{1, 1, 2, 2}, 1699, 2199, 1, 1},              // beyond the edge: the last pixel
      {{0.8f, 0.9f, 0.2f, 0.1f}, 340, 220, 1020, 1759},  // any two opposite corners
      {{0.2f, 0.1f, 0.8f, 0.9f}, 340, 220, 1020, 1759},
      {{-1, -1, nan, nan}, 0, 0, 1, 1},              // not a number gives way to the other corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area[0] << "," << c.area[1] << "," << c.area[2] << "," << c.area[3]);
    RgbaImage got = snap(0, c.area);
    ASSERT_EQ(got.width, c.w);
    ASSERT_EQ(got.height, c.h);
    for (std::uint32_t y = 0; y < c.h; y += 97)
      for (std::uint32_t x = 0; x < c.w; x += 89)
        ASSERT_EQ(pixel(got.bytes, c.w, x, y), pixel(full.bytes, full.width, c.x + x, c.y + y));
  }
  EXPECT_EQ(snap(0, {-1, -1, nan, nan}).bytes, std::vector<std::uint8_t>(kRed.begin(), kRed.end()));
  EXPECT_EQ(snap(0, {1, 1, 1, 1}).bytes, std::vector<std::uint8_t>(kBlue.begin(), kBlue.end()));
}

TEST(Snapshot, AnUnloadablePageAnswersWithAnError) {
  Worker worker;
  worker.open(1, testpdf::write(worker.dir.file("a.pdf"), corner_page()));
  worker.send(cmd::Snapshot{5, 0, 1, {0, 0, 1, 1}});
  reply::Snapshot got = worker.expect<reply::Snapshot>();
  ASSERT_FALSE(got.result.has_value());
  EXPECT_FALSE(got.result.error().empty());
  // A document the worker does not hold gets no answer.
  worker.send(cmd::Snapshot{0, 0, 2, {0, 0, 1, 1}});
  EXPECT_TRUE(worker.answers_nothing_before_a_follow_up());
}

// Batches made by hand on an engine in this thread, so that what shares a
// batch is certain.
TEST(Render, ANewerRenderInTheSameBatchSupersedesAnOlderOne) {
  using K = RenderKind;
  struct Case {
    const char* name;
    std::vector<cmd::RenderPage> batch;
    bool close_first;
    std::vector<std::pair<std::uint16_t, std::uint64_t>> want;  // (page, serial) answered, in order
  };
  const Case cases[] = {
      {"same key", {{K::Page, 0, 0, 100, 1, 3}, {K::Page, 0, 0, 100, 1, 5}}, false, {{0, 5}}},
      {"newer first", {{K::Page, 0, 0, 100, 1, 5}, {K::Page, 0, 0, 100, 1, 3}}, false, {{0, 5}}},
      {"other pages", {{K::Page, 0, 0, 100, 1, 5}, {K::Page, 1, 0, 100, 1, 3}}, false, {{0, 5}, {1, 3}}},
      // The same thumbnail asked for twice is drawn once; never superseded by a page.
      {"thumbnails", {{K::Thumbnail, 0, 0, 50, 1, 0}, {K::Thumbnail, 0, 0, 50, 1, 0}}, false, {{0, 0}}},
      {"page and thumbnail", {{K::Page, 0, 0, 100, 1, 9}, {K::Thumbnail, 0, 0, 50, 1, 0}}, false, {{0, 9}, {0, 0}}},
      {"after close", {{K::Page, 0, 0, 100, 1, 5}}, true, {}},
  };
  InlineWorker engine;
  const std::string path = testpdf::write(engine.dir.file("a.pdf"), testpdf::numbered_pages(2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<EngineCommand> open;
    open.push_back(cmd::Open{1, std::nullopt, path});
    engine.run_batch(std::move(open));
    ASSERT_EQ(engine.take_replies().size(), 1u);
    std::vector<EngineCommand> batch;
    if (c.close_first) batch.push_back(cmd::Close{1});
    for (const cmd::RenderPage& render : c.batch) batch.push_back(render);
    engine.run_batch(std::move(batch));
    std::vector<std::pair<std::uint16_t, std::uint64_t>> got;
    for (EngineReply& reply : engine.take_replies()) {
      ASSERT_TRUE(std::holds_alternative<reply::Rendered>(reply));
      const auto& rendered = std::get<reply::Rendered>(reply);
      got.emplace_back(rendered.page, rendered.serial);
    }
    EXPECT_EQ(got, c.want);
  }
}

// A heavy page's first image comes first at a quarter of its width, then
// whole with the same serial (which replaces it in the view); its later
// renders, light pages and thumbnails come whole at once. A page's check
// ends with its character list, whose reply must come next.
TEST(Render, AHeavyPagesFirstImageComesFirstAtAQuarterOfItsWidth) {
  Worker worker;
  testpdf::Document doc = corner_page();
  std::string paths;
  for (int i = 0; i < 4000; ++i) paths += testpdf::black_rect(float(i % 80) * 7, float(i / 80) * 7, 3, 3);
  for (int i = 0; i < 3; ++i) doc.pages.push_back({612, 792, paths});
  worker.open(1, testpdf::write(worker.dir.file("heavy.pdf"), doc));
  auto renders = [&](RenderKind kind, std::uint16_t page, std::uint32_t width, std::uint64_t serial) {
    worker.send(cmd::RenderPage{kind, page, 0, width, 1, serial});
    worker.send(cmd::PageChars{page, 1});
    std::vector<std::pair<std::uint32_t, std::uint64_t>> got;  // (width, serial) of each image
    while (std::optional<EngineReply> reply = worker.next()) {
      if (std::holds_alternative<reply::PageChars>(*reply)) break;
      const reply::Rendered& image = std::get<reply::Rendered>(*reply);
      got.emplace_back(image.width, image.serial);
    }
    return got;
  };
  using Images = std::vector<std::pair<std::uint32_t, std::uint64_t>>;
  EXPECT_EQ(renders(RenderKind::Page, 0, 400, 3), (Images{{400, 3}}));
  EXPECT_EQ(renders(RenderKind::Page, 1, 400, 4), (Images{{100, 4}, {400, 4}}));
  EXPECT_EQ(renders(RenderKind::Page, 1, 600, 5), (Images{{600, 5}}));
  // Too narrow for a preview worth drawing.
  EXPECT_EQ(renders(RenderKind::Page, 2, 200, 7), (Images{{200, 7}}));
  // A thumbnail waits for the character list; a preview would come before it.
  worker.send(cmd::RenderPage{RenderKind::Thumbnail, 3, 0, 400, 1, 8});
  EXPECT_EQ(worker.expect<reply::Rendered>().width, 400u);
}

// A thumbnail of a page slow to draw is scaled from the page's last image:
// the size a render would have, the same picture, turned with the view, and
// drawn anew once the page changes.
TEST(Render, ASlowPagesThumbnailIsScaledFromItsPageImage) {
  testpdf::Document doc = corner_page();
  for (int i = 0; i < 4000; ++i)
    doc.pages[0].content += testpdf::black_rect(150 + float(i % 60) * 5, 200 + float(i / 60) * 5, 20, 20);
  Worker worker;
  // The same file twice: the second is never shown, so its thumbnails are drawn.
  const std::string path = testpdf::write(worker.dir.file("slow.pdf"), doc);
  worker.open(1, path);
  worker.open(2, path);
  auto thumbnail = [&](DocId id, std::uint16_t rotation) {
    worker.send(cmd::RenderPage{RenderKind::Thumbnail, 0, rotation, 100, id, 0});
    return worker.expect<reply::Rendered>();
  };
  // The page's image (after a preview the first time).
  auto show = [&](std::uint16_t rotation) {
    worker.send(cmd::RenderPage{RenderKind::Page, 0, rotation, 1000, 1, 7});
    worker.send(cmd::PageChars{0, 1});
    while (std::optional<EngineReply> reply = worker.next())
      if (std::holds_alternative<reply::PageChars>(*reply)) break;
  };
  auto mean_difference = [](const reply::Rendered& a, const reply::Rendered& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / double(a.rgba.size());
  };
  for (std::uint16_t rotation : {0, 90}) {
    SCOPED_TRACE(rotation);
    show(rotation);
    // A thumbnail at another rotation than the image is drawn, not scaled.
    const std::uint16_t asked_for[] = {rotation, std::uint16_t(rotation + 90)};
    for (std::uint16_t asked : asked_for) {
      const reply::Rendered want = thumbnail(2, asked);
      const reply::Rendered got = thumbnail(1, asked);
      ASSERT_EQ(got.width, want.width);
      ASSERT_EQ(got.height, want.height);
      EXPECT_LT(mean_difference(got, want), 4.0);
      // Red stays in the turned page's top-left corner.
      const std::uint32_t w = got.width, h = got.height;
      const std::array<std::uint8_t, 4> corners[] = {pixel(got.rgba, w, 2, 2), pixel(got.rgba, w, w - 3, 2),
                                                    pixel(got.rgba, w, w - 3, h - 3), pixel(got.rgba, w, 2, h - 3)};
      EXPECT_EQ(corners[(asked / 90) % 4], kRed);
    }
  }
  // A note added where the page is white shows in the next thumbnail.
  show(0);
  const reply::Rendered before = thumbnail(1, 0);
  worker.send(cmd::AddNote{0, 40, 400, 1, "look"});
  worker.expect<reply::MarksChanged>();
  const reply::Rendered after = thumbnail(1, 0);
  ASSERT_EQ(after.rgba.size(), before.rgba.size());
  EXPECT_NE(pixel(after.rgba, after.width, 8, 66), pixel(before.rgba, before.width, 8, 66));
}
