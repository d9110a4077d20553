#include "platform/fonts.h"

#include <imgui_freetype.h>

#include <span>

#include "platform/embedded_assets.h"

namespace {

UiFonts g_fonts;

// Latin, and the punctuation, arrows and marks the texts use (— • … › × ✖ ✔ ← → − “ ”).
constexpr ImWchar kTextRanges[] = {
    0x0020, 0x00FF,  // Basic Latin and Latin-1 (× among them)
    0x0100, 0x017F,  // Latin Extended-A
    0x2010, 0x2027,  // dashes, quotation marks, bullet, ellipsis
    0x2030, 0x203A,  // per mille, single angle quotation marks
    0x20AC, 0x20AC,  // euro sign
    0,
};
// Noto Sans lacks these; they come from its mathematical and symbol companions.
constexpr ImWchar kMathRanges[] = {0x2190, 0x2193, 0x2212, 0x2212, 0};
constexpr ImWchar kSymbolRanges[] = {0x2714, 0x2714, 0x2716, 0x2716, 0};

ImFont* add_font(std::span<const unsigned char> data, float pixels, const ImWchar* ranges, bool merge) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the data is the executable's own read-only copy
  config.MergeMode = merge;
  config.OversampleH = 1;
  config.OversampleV = 1;
  ImGuiIO& io = ImGui::GetIO();
  return io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(data.data()), static_cast<int>(data.size()), pixels,
                                        &config, ranges);
}

ImFont* add_face(std::span<const unsigned char> face, float pixels) {
  ImFont* font = add_font(face, pixels, kTextRanges, false);
  add_font(font_math_data(), pixels, kMathRanges, true);
  add_font(font_symbols_data(), pixels, kSymbolRanges, true);
  return font;
}

}  // namespace

void build_fonts(float pixels_per_point) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  const float scale = pixels_per_point > 0 ? pixels_per_point : 1.0f;
  g_fonts.regular = add_face(font_regular_data(), kDefaultFontSize * scale);
  g_fonts.bold = add_face(font_bold_data(), kDefaultFontSize * scale);
  g_fonts.title = add_face(font_bold_data(), kTitleFontSize * scale);
  io.FontDefault = g_fonts.regular;
  // Glyphs are baked in pixels; ImGui lays text out in points.
  io.FontGlobalScale = 1.0f / scale;
  io.Fonts->Build();
}

const UiFonts& ui_fonts() { return g_fonts; }
