// Names in any script: the start page's texts ask for their characters, the
// next frame's refresh rebuilds the atlas with them, taking what the embedded
// faces lack from the installed faces fontconfig picks (real fonts, real
// FreeType rasterising).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <imgui.h>

#include "app_fixture.h"
#include "platform/fonts.h"
#include "platform/glyph_set.h"
#include "ui/central_panel.h"
#include "ui/menu_bar.h"
#include "utf8.h"

namespace {

std::vector<char32_t> non_ascii(const std::string& text) {
  std::vector<char32_t> codes;
  char32_t code = 0;
  for (std::size_t i = 0; i < text.size();) {
    const int n = decode_utf8(text, i, code);
    i += static_cast<std::size_t>(n < 0 ? -n : n);
    if (code >= 0x80) codes.push_back(code);
  }
  return codes;
}

bool has_glyph(const ImFont* font, char32_t code) {
  return font->FindGlyphNoFallback(static_cast<ImWchar>(code)) != nullptr;
}

// A drawn glyph of its own: not the fallback, and with pixels in the atlas.
bool has_real_glyph(const ImFont* font, char32_t code) {
  const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(code));
  return glyph != nullptr && glyph != font->FallbackGlyph && glyph->Visible;
}

ImTextureID uploaded() { return reinterpret_cast<ImTextureID>(std::uintptr_t{1}); }

class FontsTest : public ::testing::Test {
 protected:
  FontsTest() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1180, 760);
    build_fonts(1.0f);
  }
  ~FontsTest() override { ImGui::DestroyContext(); }

  // One frame as the window shell runs it: the refresh, then the start page.
  bool frame(const std::vector<std::string>& recent) {
    const bool rebuilt = refresh_fonts();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##central", nullptr, ImGuiWindowFlags_NoDecoration);
    show_start_page(recent);
    ImGui::End();
    ImGui::Render();
    return rebuilt;
  }
};

}  // namespace

TEST_F(FontsTest, NamesInOtherScriptsGetRealGlyphsOnTheNextFrame) {
  struct Case {
    const char* script;
    const char* path;
  };
  const Case cases[] = {
      {"Cyrillic", "/home/ana/Отчёт за квартал.pdf"},  // the embedded face has these
      {"Greek", "/home/ana/Έκθεση.pdf"},
      {"CJK", "/home/ana/報告書 二〇二四.pdf"},       // installed faces from here on
      {"Korean", "/home/ana/보고서.pdf"},
      {"Thai", "/home/ana/รายงานประจำปี.pdf"},       // with its combining vowel and tone marks
      {"Arabic", "/home/ana/تقرير.pdf"},
      {"Hebrew", "/home/ana/דוח שנתי.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::vector<char32_t> codes = non_ascii(c.path);
    ASSERT_FALSE(codes.empty());
    frame({c.path});
    // The frame that first shows the name draws the fallback; the atlas waits.
    EXPECT_TRUE(fonts_outdated());
    for (char32_t code : codes) EXPECT_FALSE(has_glyph(ui_fonts().regular, code)) << std::hex << +code;
    EXPECT_TRUE(frame({c.path}));
    EXPECT_FALSE(fonts_outdated());
    for (char32_t code : codes) {
      if (code == U' ') continue;
      EXPECT_TRUE(has_real_glyph(ui_fonts().regular, code)) << std::hex << +code;
      EXPECT_TRUE(has_real_glyph(ui_fonts().bold, code)) << std::hex << +code;
    }
  }
}

TEST_F(FontsTest, AtlasGrowsOnlyByTheCharactersShown) {
  const std::string shown = "/srv/共有/新しい資料.pdf";
  std::set<char32_t> fresh;
  const std::vector<char32_t> before = requested_glyphs();
  for (char32_t code : non_ascii(shown))
    if (std::find(before.begin(), before.end(), code) == before.end()) fresh.insert(code);
  ASSERT_EQ(fresh.size(), 7u);
  const ImFont* regular = ui_fonts().regular;
  const int regular_glyphs = regular->Glyphs.Size;
  const int bold_glyphs = ui_fonts().bold->Glyphs.Size;
  const int title_glyphs = ui_fonts().title->Glyphs.Size;

  frame({shown});
  EXPECT_TRUE(frame({shown}));
  // The name and the folder of its tooltip, each character once, in both default-size faces.
  EXPECT_EQ(ui_fonts().regular->Glyphs.Size, regular_glyphs + 7);
  EXPECT_EQ(ui_fonts().bold->Glyphs.Size, bold_glyphs + 7);
  EXPECT_EQ(ui_fonts().title->Glyphs.Size, title_glyphs);
  // Not the script, not the neighbours of what was shown.
  EXPECT_FALSE(has_glyph(ui_fonts().regular, U'資' + 1));
  EXPECT_FALSE(has_glyph(ui_fonts().regular, U'い' + 1));

  // The same texts again, and texts the atlas holds, rebuild nothing: the
  // uploaded texture stays.
  ImGui::GetIO().Fonts->SetTexID(uploaded());
  EXPECT_FALSE(frame({shown, "/srv/Café – ½.pdf"}));
  EXPECT_FALSE(frame({shown, "/srv/Café – ½.pdf"}));
  EXPECT_EQ(ImGui::GetIO().Fonts->TexID, uploaded());
}

TEST_F(FontsTest, RebuildWaitsForTheStartOfTheNextFrame) {
  ImGui::GetIO().Fonts->SetTexID(uploaded());
  ImGui::NewFrame();
  request_glyphs("ตัวอย่าง");
  // Mid-frame the draw lists point into the atlas: no rebuild, the texture stays.
  EXPECT_FALSE(refresh_fonts());
  EXPECT_TRUE(fonts_outdated());
  EXPECT_FALSE(has_glyph(ui_fonts().regular, U'ต'));
  EXPECT_EQ(ImGui::GetIO().Fonts->TexID, uploaded());
  ImGui::Render();

  EXPECT_TRUE(refresh_fonts());
  EXPECT_TRUE(has_real_glyph(ui_fonts().regular, U'ต'));
  // A new atlas is a new texture: the renderer uploads it again.
  EXPECT_EQ(ImGui::GetIO().Fonts->TexID, nullptr);
  EXPECT_FALSE(refresh_fonts());
}

// Titles that arrive in the state ask for their characters before any panel
// draws them: the tab title at open, the outline and the information
// dictionary when the document is ready.
TEST_F(AppFixture, TitlesAskForTheirGlyphsWhenTheyEnterTheState) {
  testpdf::Document doc = testpdf::numbered_pages(2);
  doc.outline.push_back({"\xFE\xFF\x7B\x2C\x4E\x8C\x7A\xE0", 0, {}});  // 第二章, UTF-16BE
  doc.info["Title"] = "\xFE\xFF\x76\xEE\x6B\x21";                        // 目次
  const std::string path = testpdf::write(dir_.file("ანგარიში.pdf"), doc);
  auto requested = [](char32_t code) {
    const std::vector<char32_t> all = requested_glyphs();
    return std::find(all.begin(), all.end(), code) != all.end();
  };
  app_->open_document(path);
  EXPECT_TRUE(requested(U'ა'));
  EXPECT_FALSE(requested(U'第'));
  DocumentTab& tab = open_ready(path);
  ASSERT_EQ(tab.outline.size(), 1u);
  EXPECT_EQ(tab.outline[0].title, "第二章");
  for (char32_t code : {U'第', U'二', U'章', U'目', U'次'}) EXPECT_TRUE(requested(code)) << std::hex << +code;
}

// A document can carry every character there is in its outline titles: the
// requests stop at their bound, and the atlas stays a texture a GPU takes.
TEST_F(FontsTest, RequestsAreBoundedSoTheAtlasStaysATexture) {
  std::string every_han;
  for (char32_t code = 0x4E00; code <= 0x9FFF; ++code) append_utf8(every_han, code);
  request_glyphs(every_han);
  EXPECT_EQ(requested_glyphs().size(), kMaxRequestedGlyphs);
  EXPECT_TRUE(refresh_fonts());
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  EXPECT_LE(atlas.TexWidth, 4096);
  EXPECT_LE(atlas.TexHeight, 4096);
  EXPECT_TRUE(has_real_glyph(ui_fonts().regular, U'一'));
  EXPECT_FALSE(has_glyph(ui_fonts().regular, 0x9FFF));
  // The fixed set is still whole.
  for (char32_t code : {U'A', U'é', U'—', U'✔', U'→'}) EXPECT_TRUE(has_glyph(ui_fonts().regular, code));
}

// Direction marks, embeddings, isolates and joiners take no room and draw
// nothing: a title holding them lays out and draws as the title without them.
TEST_F(FontsTest, InvisibleFormatCharactersDrawNothing) {
  const std::uint64_t generation = glyph_request_generation();
  const auto drawn = [](const std::string& text) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 100));
    ImGui::Begin("##text", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted(text.c_str());
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    ImGui::End();
    ImGui::Render();
    std::vector<std::uint8_t> vertices;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; i < data->CmdListsCount; ++i) {
      const auto& buffer = data->CmdLists[i]->VtxBuffer;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.Data);
      vertices.insert(vertices.end(), bytes, bytes + buffer.Size * sizeof(ImDrawVert));
    }
    return std::pair{size.x, vertices};
  };
  const auto plain = drawn("UTF-8 report");
  for (const char* mark : {"\u200b", "\u200e", "\u200f", "\u202a", "\u202b", "\u202c", "\u202e", "\u2060", "\u2066",
                           "\u2068", "\u2069"}) {
    const std::string marked = std::string(mark) + "UTF-8 " + mark + "report" + mark;
    request_glyphs(marked);
    EXPECT_EQ(drawn(marked), plain) << marked;
  }
  EXPECT_EQ(glyph_request_generation(), generation);  // nothing for the atlas to add
  EXPECT_FALSE(refresh_fonts());
}

// The toolkit reads "##" in a label as the start of a hidden identity: a
// file name that holds it still shows whole in the Window and Recent files
// menus, each item as wide as the whole name.
TEST(MenuLabels, HashSignsAreKeptApartFromTheToolkitsIdentityMarks) {
  const std::string j = "\u2060";
  const std::pair<std::string, std::string> cases[] = {
      {"plain.pdf", "plain.pdf"},
      {"a#b.pdf", "a#b.pdf"},
      {"a##b.pdf", "a#" + j + "#b.pdf"},
      {"a###b", "a#" + j + "#" + j + "#b"},
      {"notes on C#", "notes on C#" + j},
      {"#", "#" + j},
      {"", ""},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(shown_whole(text), shown) << text;
}

TEST_F(AppFixture, FileNamesHoldingHashesShowWholeInTheMenus) {
  const std::string name = "report##final-draft-for-the-board-meeting.pdf";
  const std::string path = pdf(name);
  open_ready(path);
  ASSERT_TRUE(click("menu/Window"));
  frame();
  const std::optional<ItemRect> tab = item_rect("menu/" + name);
  ASSERT_TRUE(tab);
  EXPECT_GE(tab->max.x - tab->min.x, ImGui::CalcTextSize(name.c_str(), nullptr, false).x);

  ASSERT_TRUE(click("menu/File"));
  ASSERT_TRUE(click("menu/Recent files"));
  frame();
  const std::optional<ItemRect> recent = item_rect("menu/" + path);
  ASSERT_TRUE(recent);
  EXPECT_GE(recent->max.x - recent->min.x, ImGui::CalcTextSize(path.c_str(), nullptr, false).x);
}
