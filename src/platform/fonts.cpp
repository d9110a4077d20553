#include "platform/fonts.h"

#include <imgui_freetype.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/embedded_assets.h"
#include "platform/font_fallback.h"
#include "platform/glyph_set.h"

namespace {

// An embedded face, opened once to ask which characters it has.
class EmbeddedFace {
 public:
  EmbeddedFace(FT_Library library, std::span<const unsigned char> data) : data_(data) {
    if (library == nullptr ||
        FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &face_) != 0)
      face_ = nullptr;
  }
  bool has(char32_t code) const { return face_ != nullptr && FT_Get_Char_Index(face_, code) != 0; }
  std::span<const unsigned char> data() const { return data_; }

 private:
  std::span<const unsigned char> data_;
  FT_Face face_ = nullptr;
};

struct Embedded {
  Embedded()
      : library(open_library()),
        regular(library, font_regular_data()),
        bold(library, font_bold_data()),
        math(library, font_math_data()),
        symbols(library, font_symbols_data()) {}
  static FT_Library open_library() {
    FT_Library library = nullptr;
    return FT_Init_FreeType(&library) == 0 ? library : nullptr;
  }
  // Kept for the run, like the executable's font data they read.
  FT_Library library;
  EmbeddedFace regular;
  EmbeddedFace bold;
  EmbeddedFace math;      // arrows and the minus sign, which Noto Sans lacks
  EmbeddedFace symbols;   // the check and cross marks
};

const Embedded& embedded_faces() {
  static const Embedded faces;
  return faces;
}

// One face merged into a font, with the characters it supplies.
struct Source {
  std::span<const unsigned char> data;
  int index = 0;
  std::vector<char32_t> codes;  // ascending
};

struct State {
  UiFonts fonts;
  float scale = 1.0f;
  std::uint64_t built_generation = 0;
  // The atlas keeps pointers to its glyph ranges until it is cleared.
  std::vector<std::vector<ImWchar>> ranges;
};

// The fonts of the current toolkit context's atlas: build_fonts, called once
// for each context before its first frame, fills every field afresh.
State g_state;

std::vector<char32_t> fixed_codes() {
  std::vector<char32_t> codes;
  for (const CodeRange& range : fixed_glyph_ranges())
    for (char32_t c = range.first; c <= range.last; ++c) codes.push_back(c);
  return codes;
}

// Each character goes to the first face that has it: the embedded face, its
// mathematical and symbol companions, then (for requested ones) the installed
// face fontconfig names. A character no face has is left out and drawn as the
// fallback glyph.
std::vector<Source> plan_sources(const EmbeddedFace& primary, bool bold, const std::vector<char32_t>& fixed,
                                 const std::vector<char32_t>& requested, bool with_installed) {
  const Embedded& faces = embedded_faces();
  const EmbeddedFace* chain[] = {&primary, &faces.math, &faces.symbols};
  std::vector<Source> sources;
  for (const EmbeddedFace* face : chain) sources.push_back({face->data(), 0, {}});
  std::vector<const FallbackFace*> installed;  // parallel to sources past the embedded ones
  auto place = [&](char32_t code, bool may_install) {
    for (std::size_t i = 0; i < std::size(chain); ++i) {
      if (chain[i]->has(code)) {
        sources[i].codes.push_back(code);
        return;
      }
    }
    if (!may_install) return;
    const FallbackFace* face = fallback_face(code, bold);
    if (face == nullptr) return;
    auto at = std::find(installed.begin(), installed.end(), face);
    if (at == installed.end()) {
      installed.push_back(face);
      sources.push_back({face->data, face->index, {}});
      at = installed.end() - 1;
    }
    sources[std::size(chain) + static_cast<std::size_t>(at - installed.begin())].codes.push_back(code);
  };
  for (char32_t code : fixed) place(code, false);
  for (char32_t code : requested) place(code, with_installed);
  for (Source& source : sources) std::sort(source.codes.begin(), source.codes.end());
  return sources;
}

// ImGui's glyph ranges: pairs of first and last, ending with 0.
std::vector<ImWchar> to_ranges(const std::vector<char32_t>& codes) {
  std::vector<ImWchar> ranges;
  for (std::size_t i = 0; i < codes.size();) {
    std::size_t j = i;
    while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1) ++j;
    ranges.push_back(static_cast<ImWchar>(codes[i]));
    ranges.push_back(static_cast<ImWchar>(codes[j]));
    i = j + 1;
  }
  ranges.push_back(0);
  return ranges;
}

ImFont* add_font(const std::vector<Source>& sources, float pixels) {
  ImGuiIO& io = ImGui::GetIO();
  ImFont* font = nullptr;
  for (const Source& source : sources) {
    // The first face makes the font (even without codes, for its metrics);
    // a companion with nothing to give is left out.
    if (font != nullptr && source.codes.empty()) continue;
    ImFontConfig config;
    // ImGui copies data it is told it does not own, at every build (20 MB for
    // a CJK collection). The data is the executable's or a read-only mapping
    // kept for the run: the atlas takes the pointer as given, and its entry
    // is then marked not owned so that the atlas never frees it.
    config.FontDataOwnedByAtlas = true;
    config.FontNo = source.index;
    config.MergeMode = font != nullptr;
    config.OversampleH = 1;
    config.OversampleV = 1;
    // Light hinting (the desktop's usual "slight"): the faces' own TrueType
    // hinting programs made the atlas four times slower to build (28 against
    // 7 ms of a core at start).
    config.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    g_state.ranges.push_back(to_ranges(source.codes));
    ImFont* added = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(source.data.data()),
                                                   static_cast<int>(source.data.size()), pixels, &config,
                                                   g_state.ranges.back().data());
    io.Fonts->ConfigData.back().FontDataOwnedByAtlas = false;
    if (font == nullptr) font = added;
  }
  return font;
}

// Text drawn smaller than its font (a 12.5-point title from the 15-point
// glyphs) samples the atlas bilinearly over quads shrunk with it. A glyph
// one texel high (a hyphen, a dash) then covers less than a pixel, and where
// its edge falls on a pixel centre the rasteriser leaves it out altogether.
// Each glyph's quad therefore takes in one texel of the transparent padding
// around it: at the font's own size that margin lands on whole pixels and
// draws nothing; smaller, it lets the filter reach every pixel the glyph
// touches. The padding is two texels, so the margin never reaches a
// neighbour's pixels.
constexpr int kGlyphPadding = 2;

void widen_glyph_quads(ImFontAtlas& atlas) {
  const float du = 1.0f / static_cast<float>(atlas.TexWidth);
  const float dv = 1.0f / static_cast<float>(atlas.TexHeight);
  for (ImFont* font : atlas.Fonts) {
    for (ImFontGlyph& glyph : font->Glyphs) {
      if (!glyph.Visible) continue;
      glyph.X0 -= 1.0f;
      glyph.Y0 -= 1.0f;
      glyph.X1 += 1.0f;
      glyph.Y1 += 1.0f;
      glyph.U0 -= du;
      glyph.V0 -= dv;
      glyph.U1 += du;
      glyph.V1 += dv;
    }
  }
}

// Every font draws the invisible format characters as nothing, in no room.
void add_invisible_glyphs(ImFontAtlas& atlas) {
  for (ImFont* font : atlas.Fonts) {
    for (const CodeRange& range : invisible_glyph_ranges())
      for (char32_t c = range.first; c <= range.last; ++c)
        font->AddGlyph(nullptr, static_cast<ImWchar>(c), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    font->BuildLookupTable();
  }
}

bool build_atlas(bool with_installed) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  io.Fonts->TexGlyphPadding = kGlyphPadding;
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  g_state.ranges.clear();
  g_state.ranges.reserve(32);
  const Embedded& faces = embedded_faces();
  const std::vector<char32_t> fixed = fixed_codes();
  const std::vector<char32_t> requested = requested_glyphs();
  const float pixels = kDefaultFontSize * g_state.scale;
  g_state.fonts.regular = add_font(plan_sources(faces.regular, false, fixed, requested, with_installed), pixels);
  g_state.fonts.bold = add_font(plan_sources(faces.bold, true, fixed, requested, with_installed), pixels);
  g_state.fonts.title = add_font(plan_sources(faces.bold, true, fixed, {}, false), kTitleFontSize * g_state.scale);
  io.FontDefault = g_state.fonts.regular;
  // Glyphs are baked in pixels; ImGui lays text out in points.
  io.FontGlobalScale = 1.0f / g_state.scale;
  io.Fonts->SetTexID(nullptr);  // a new atlas is a new texture: the renderer uploads it again
  if (!io.Fonts->Build()) return false;
  widen_glyph_quads(*io.Fonts);
  add_invisible_glyphs(*io.Fonts);
  return true;
}

void build() {
  g_state.built_generation = glyph_request_generation();
  // A face FreeType refuses fails the whole build: the embedded faces alone then.
  if (!build_atlas(true)) build_atlas(false);
}

}  // namespace

void build_fonts(float pixels_per_point) {
  // A new interface: what an earlier one asked for is not asked for here.
  forget_requested_glyphs();
  g_state.scale = pixels_per_point > 0 ? pixels_per_point : 1.0f;
  build();
}

const UiFonts& ui_fonts() { return g_state.fonts; }

bool fonts_outdated() { return glyph_request_generation() != g_state.built_generation; }

bool refresh_fonts() {
  if (!fonts_outdated() || ImGui::GetCurrentContext() == nullptr || ImGui::GetIO().Fonts->Locked) return false;
  build();
  return true;
}
