// Atlas size and rebuild time for names in other scripts: the fixed glyph
// set alone, then ten Japanese and Chinese file names shown at once (the
// first rebuild also starts fontconfig), then ten more, at one and two
// pixels per point, and the atlas when the requests reach their bound.
// Prints figures; not a test.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/fonts.h"
#include "platform/glyph_set.h"
#include "utf8.h"

namespace {

const char* const kFirst[] = {
    "/home/ana/文書/報告書.pdf",     "/home/ana/文書/会議議事録.pdf", "/home/ana/文書/請求書二〇二四.pdf",
    "/home/ana/文書/契約書草案.pdf", "/home/ana/文書/年次決算.pdf",   "/home/ana/文書/設計仕様.pdf",
    "/home/ana/文書/产品说明书.pdf", "/home/ana/文书/用户手册.pdf",   "/home/ana/文書/研究論文集.pdf",
    "/home/ana/文書/旅行計画表.pdf",
};
const char* const kSecond[] = {
    "/srv/共有/品質管理基準.pdf", "/srv/共有/社内規定集.pdf",   "/srv/共有/安全教育資料.pdf",
    "/srv/共有/営業戦略会議.pdf", "/srv/共有/財務諸表分析.pdf", "/srv/共有/顧客満足調査.pdf",
    "/srv/共有/环境影响评估.pdf", "/srv/共有/技术规范文件.pdf", "/srv/共有/採用面接記録.pdf",
    "/srv/共有/物流倉庫配置.pdf",
};

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* what, double ms) {
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  std::printf("%-44s %7.1f ms  atlas %4d x %4d px (%5.2f MB RGBA)  glyphs %4d/%4d/%4d  requested %zu\n", what, ms,
              atlas.TexWidth, atlas.TexHeight, atlas.TexWidth * atlas.TexHeight * 4 / 1048576.0,
              ui_fonts().regular->Glyphs.Size, ui_fonts().bold->Glyphs.Size, ui_fonts().title->Glyphs.Size,
              requested_glyphs().size());
}

void show(const char* const (&names)[10]) {
  for (const char* name : names) request_glyphs(name);
}

}  // namespace

int main() {
  for (float scale : {1.0f, 2.0f}) {
    std::printf("scale %.0f\n", scale);
    ImGui::CreateContext();
    auto start = std::chrono::steady_clock::now();
    build_fonts(scale);
    report(scale == 1.0f ? "build: the fixed set" : "build: the fixed set and the 95 kept", ms_since(start));
    show(kFirst);
    start = std::chrono::steady_clock::now();
    refresh_fonts();
    report(scale == 1.0f ? "ten CJK names (fontconfig starts)" : "ten CJK names (kept from before)", ms_since(start));
    show(kSecond);
    start = std::chrono::steady_clock::now();
    refresh_fonts();
    report("ten more CJK names", ms_since(start));
    ImGui::DestroyContext();
  }
  // The bound: an outline with every Han character fills the requests.
  std::string every_han;
  for (char32_t code = 0x4E00; code <= 0x9FFF; ++code) append_utf8(every_han, code);
  for (float scale : {1.0f, 2.0f}) {
    ImGui::CreateContext();
    build_fonts(scale);
    request_glyphs(every_han);
    auto start = std::chrono::steady_clock::now();
    if (!refresh_fonts()) build_fonts(scale);
    report(scale == 1.0f ? "all requests used, scale 1" : "all requests used, scale 2", ms_since(start));
    ImGui::DestroyContext();
  }
}
