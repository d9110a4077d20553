/*
 * Draws the application's icons from simple vector shapes and wraps them in clickable buttons. The
 * three button helpers at the end all lead to paint_icon_button, which takes the input, draws the
 * highlight, calls paint_icon and then shows the tooltip; a click becomes an action appended to
 * the caller's list. Shapes are given as fractions of a fixed square box, which Painter turns into
 * screen points. Colours pass through icon_colour, which fades them for a disabled icon, and then
 * straight_alpha, which puts them into the form ImGui's draw lists blend. No state is kept between
 * calls.
 */
#include "ui/icons.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <imgui_internal.h>

#include "platform/fonts.h"
#include "ui/item_rects.h"
#include "ui/shortcuts.h"

namespace {

// Only positions and circle radii scale with this side; stroke widths, corner radii and text sizes
// are given in points, so changing it alone alters the proportions of the icons.
constexpr float kBox = 18.0f;    // the picture's box side
constexpr float kInset = 4.0f;   // from the button's edge to the box

// Components run from 0 to 255 and describe the enabled, opaque look; fading is applied at drawing
// time, so no second palette is needed for disabled icons.
struct Rgb {
  int r, g, b;
};
constexpr Rgb kInk{74, 82, 92};
constexpr Rgb kAccent{31, 111, 198};
constexpr Rgb kAmber{200, 146, 16};
constexpr Rgb kYellow{242, 193, 46};
constexpr Rgb kGreen{60, 168, 60};
constexpr Rgb kSkin{243, 210, 176};
constexpr Rgb kPaleBlue{230, 241, 252};
constexpr Rgb kShutterGrey{221, 230, 242};
constexpr Rgb kPanelTint{215, 228, 244};
constexpr Rgb kWhite{255, 255, 255};

// Box fractions to screen points, with the box's colours for one state.
class Painter {
 public:
  // Keeps a reference to the draw list, so a Painter must not outlive it; paint_icon makes one on
  // the stack for a single icon.
  Painter(ImDrawList& list, ImVec2 origin, bool enabled) : list_(list), origin_(origin), enabled_(enabled) {}

  // Fractions are not clamped: 0.5 gives 9 points from the origin, while -0.05 gives 0.9 points
  // before it, which some icons use on purpose.
  ImVec2 at(float u, float v) const { return ImVec2(origin_.x + u * kBox, origin_.y + v * kBox); }
  ImU32 colour(Rgb c) const { return straight_alpha(icon_colour(c.r, c.g, c.b, enabled_)); }

  void fill_rect(float u0, float v0, float u1, float v1, float radius, Rgb c) {
    list_.AddRectFilled(at(u0, v0), at(u1, v1), colour(c), radius);
  }
  void outline_rect(float u0, float v0, float u1, float v1, float radius, Rgb c, float width) {
    list_.AddRect(at(u0, v0), at(u1, v1), colour(c), radius, 0, width);
  }
  // The radius k is a fraction of the box side, unlike the corner radius of fill_rect: 0.5 would
  // touch all four sides.
  void fill_circle(float u, float v, float k, Rgb c) { list_.AddCircleFilled(at(u, v), k * kBox, colour(c), 32); }
  void outline_circle(float u, float v, float k, Rgb c, float width) {
    list_.AddCircle(at(u, v), k * kBox, colour(c), 32, width);
  }
  void line(float u0, float v0, float u1, float v1, Rgb c, float width) {
    list_.AddLine(at(u0, v0), at(u1, v1), colour(c), width);
  }
  // The outline must be convex, because ImGui's convex fill does not handle dents; a concave shape
  // has to be split into several calls.
  void fill_polygon(std::initializer_list<ImVec2> fractions, Rgb c) {
    std::vector<ImVec2> points;
    for (ImVec2 f : fractions) points.push_back(at(f.x, f.y));
    list_.AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), colour(c));
  }
  void page(float u0, float v0, float u1, float v1) { paint_page_glyph(list_, at(u0, v0), at(u1, v1), enabled_); }
  // Centres the text on (u, v) by measuring it first, then shifts it down by dy, which is in
  // points and not a box fraction. The current ImGui font steps in when the regular interface font
  // is not loaded.
  void text(const char* s, float u, float v, float dy, float size, Rgb c) {
    ImFont* font = ui_fonts().regular != nullptr ? ui_fonts().regular : ImGui::GetFont();
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, s);
    const ImVec2 centre = at(u, v);
    list_.AddText(font, size, ImVec2(centre.x - extent.x / 2, centre.y + dy - extent.y / 2), colour(c), s);
  }
  ImDrawList& list() { return list_; }

 private:
  ImDrawList& list_;
  ImVec2 origin_;
  bool enabled_;
};

// The sign d is 1 or -1 and mirrors the arc and its head left to right; the page beneath stays the
// same. With d = 1 the arc ends on the right, with -1 on the left.
void paint_rotate(Painter& p, float d) {
  p.page(0.3f, 0.3f, 0.7f, 0.85f);
  std::vector<ImVec2> arc;
  for (int i = 0; i <= 12; ++i) {
    // The angle runs from 1.15 to 1.85 times pi in 12 steps. The sine is negative throughout and y
    // grows downwards, so the arc bows upwards: its top, at i = 6, lies at v = 0.5 - 0.38 + 0.05 =
    // 0.17.
    const float theta = std::numbers::pi_v<float> * (1.15f + 0.7f * static_cast<float>(i) / 12.0f);
    arc.push_back(p.at(0.5f + d * 0.38f * std::cos(theta), 0.5f + 0.38f * std::sin(theta) + 0.05f));
  }
  p.list().AddPolyline(arc.data(), static_cast<int>(arc.size()), p.colour(kAccent), 0, 1.8f);
  // The head is attached to the last arc point, so it follows any change to the arc's angles or
  // radius; its own size is in points.
  const ImVec2 tip = arc.back();
  const ImVec2 head[3] = {ImVec2(tip.x - 4.0f * d, tip.y), ImVec2(tip.x + 1.5f * d, tip.y - 3.5f),
                          ImVec2(tip.x + 1.5f * d, tip.y + 3.5f)};
  p.list().AddConvexPolyFilled(head, 3, p.colour(kAccent));
}

// The horizontal bar is drawn for both signs and plus adds the vertical one. Both run from 0.26 to
// 0.58, which centres them on the lens at 0.42.
void paint_magnifier(Painter& p, bool plus) {
  p.fill_circle(0.42f, 0.42f, 0.32f, kPaleBlue);
  p.outline_circle(0.42f, 0.42f, 0.32f, kAccent, 1.8f);
  p.line(0.65f, 0.65f, 0.95f, 0.95f, kInk, 3.0f);
  p.line(0.26f, 0.42f, 0.58f, 0.42f, kAccent, 1.8f);
  if (plus) p.line(0.42f, 0.26f, 0.42f, 0.58f, kAccent, 1.8f);
}

}  // namespace

// Fades all four components alike, so the result for a disabled icon is premultiplied: ink (74,
// 82, 92) with alpha 255 becomes (26, 29, 32) with alpha 89. It must go through straight_alpha
// before it reaches a draw list, or the colour would be darkened twice.
ImU32 icon_colour(int r, int g, int b, bool enabled) {
  auto dim = [enabled](int c) { return enabled ? c : static_cast<int>(c * 0.35 + 0.5); };
  return IM_COL32(dim(r), dim(g), dim(b), dim(255));
}

ImU32 straight_alpha(ImU32 premultiplied) {
  const unsigned alpha = (premultiplied >> IM_COL32_A_SHIFT) & 0xFF;
  // Zero alpha would divide by zero below, and at full alpha both forms are the same.
  if (alpha == 0 || alpha == 255) return premultiplied;
  auto component = [&](int shift) {
    const unsigned c = (premultiplied >> shift) & 0xFF;
    // Adding half of alpha rounds to the nearest value: 26 at alpha 89 gives (6630 + 44) / 89 =
    // 74, the ink's red again. Small losses remain, as green returns as 83 instead of 82. The cap
    // matters only for input whose component exceeds its alpha.
    return std::min(255u, (c * 255 + alpha / 2) / alpha);
  };
  return IM_COL32(component(IM_COL32_R_SHIFT), component(IM_COL32_G_SHIFT), component(IM_COL32_B_SHIFT), alpha);
}

// Works on any rectangle in screen points, not just the icon box. The white sheet stays opaque
// when disabled; only the outline and the text lines fade.
void paint_page_glyph(ImDrawList& painter, ImVec2 min, ImVec2 max, bool enabled) {
  painter.AddRectFilled(min, max, IM_COL32(255, 255, 255, 255), 0.5f);
  painter.AddRect(min, max, straight_alpha(icon_colour(kInk.r, kInk.g, kInk.b, enabled)), 0.5f, 0, 1.0f);
  // The text lines: the outline colour with every component halved.
  const ImU32 ink = icon_colour(kInk.r, kInk.g, kInk.b, enabled);
  // Halving works on the premultiplied colour, alpha included, so the lines keep the ink's hue at
  // half its opacity: alpha 255 becomes 128, and a disabled 89 becomes 45.
  auto half = [ink](int shift) { return static_cast<int>(((ink >> shift) & 0xFF) * 0.5 + 0.5); };
  const ImU32 lines = IM_COL32(half(IM_COL32_R_SHIFT), half(IM_COL32_G_SHIFT), half(IM_COL32_B_SHIFT),
                               half(IM_COL32_A_SHIFT));
  const float w = max.x - min.x, h = max.y - min.y;
  for (float at : {0.33f, 0.55f}) {
    painter.AddLine(ImVec2(min.x + 0.2f * w, min.y + at * h), ImVec2(min.x + 0.8f * w, min.y + at * h),
                    straight_alpha(lines), 1.0f);
  }
}

// Shapes are layered in call order, so reordering calls changes the picture. When disabled, the
// faded shapes are translucent and lower layers show through. An icon without a case here draws
// nothing.
void paint_icon(ImDrawList& painter, IconId icon, ImVec2 box_min, bool enabled) {
  Painter p(painter, box_min, enabled);
  const float pt = 1.0f / kBox;  // one point in box fractions
  switch (icon) {
    case IconId::Open:
      p.fill_rect(0.05f, 0.22f, 0.45f, 0.36f, 1.5f, kAmber);
      p.fill_rect(0.05f, 0.32f, 0.95f, 0.88f, 2.0f, kAmber);
      p.fill_polygon({{0.18f, 0.45f}, {1.0f, 0.45f}, {0.87f, 0.88f}, {0.05f, 0.88f}}, kYellow);
      break;
    case IconId::SaveCopy:
      p.fill_rect(0.08f, 0.08f, 0.92f, 0.92f, 2.0f, kAccent);
      p.fill_rect(0.25f, 0.08f, 0.75f, 0.38f, 0.5f, kWhite);
      p.fill_rect(0.58f, 0.13f, 0.68f, 0.33f, 0.5f, kAccent);
      p.fill_rect(0.22f, 0.55f, 0.78f, 0.92f, 1.0f, kShutterGrey);
      break;
    case IconId::Print:
      // The upper sheet comes before the body, which covers its lower edge from 0.32 on; the lower
      // sheet comes after and lies over the body.
      p.fill_rect(0.25f, 0.05f, 0.75f, 0.35f, 0.5f, kWhite);
      p.outline_rect(0.25f, 0.05f, 0.75f, 0.35f, 0.5f, kInk, 1.4f);
      p.fill_rect(0.05f, 0.32f, 0.95f, 0.72f, 2.0f, kInk);
      p.fill_rect(0.25f, 0.6f, 0.75f, 0.95f, 0.5f, kWhite);
      p.outline_rect(0.25f, 0.6f, 0.75f, 0.95f, 0.5f, kInk, 1.4f);
      break;
    case IconId::Back:
    case IconId::Forward: {
      // Mirrors one arrow about the centre: Back has its tip at 0.24 and tail at 0.76, Forward the
      // reverse. The wings end at 0.435 or 0.565, on the tail's side of the tip.
      const float d = icon == IconId::Back ? 1.0f : -1.0f;  // the tip's side: left for Back
      p.fill_circle(0.5f, 0.5f, 0.48f, kGreen);
      const float tip = 0.5f - d * 0.26f, tail = 0.5f + d * 0.26f, wing = 0.5f - d * 0.065f;
      p.line(tail, 0.5f, tip, 0.5f, kWhite, 2.0f);
      p.line(tip, 0.5f, wing, 0.318f, kWhite, 2.0f);
      p.line(tip, 0.5f, wing, 0.682f, kWhite, 2.0f);
      break;
    }
    case IconId::HandTool:
      p.fill_rect(0.22f, 0.45f, 0.82f, 0.95f, 4.0f, kSkin);
      p.fill_rect(0.24f, 0.12f, 0.37f, 0.6f, 3.0f, kSkin);
      p.fill_rect(0.39f, 0.05f, 0.52f, 0.6f, 3.0f, kSkin);
      p.fill_rect(0.54f, 0.08f, 0.67f, 0.6f, 3.0f, kSkin);
      p.fill_rect(0.69f, 0.18f, 0.82f, 0.6f, 3.0f, kSkin);
      p.fill_polygon({{0.02f, 0.48f}, {0.12f, 0.4f}, {0.3f, 0.62f}, {0.22f, 0.75f}}, kSkin);
      p.outline_rect(0.22f, 0.45f, 0.82f, 0.95f, 4.0f, kAmber, 0.8f);
      break;
    case IconId::SelectText:
      p.line(0.5f, 0.12f, 0.5f, 0.88f, kInk, 1.8f);
      p.line(0.3f, 0.1f, 0.7f, 0.1f, kInk, 1.8f);
      p.line(0.3f, 0.9f, 0.7f, 0.9f, kInk, 1.8f);
      break;
    case IconId::Snapshot:
      p.fill_rect(0.3f, 0.18f, 0.58f, 0.32f, 1.5f, kInk);
      p.fill_rect(0.04f, 0.28f, 0.96f, 0.86f, 3.0f, kInk);
      p.fill_circle(0.5f, 0.57f, 0.22f, kPaleBlue);
      p.outline_circle(0.5f, 0.57f, 0.22f, kAccent, 1.6f);
      p.fill_circle(0.5f, 0.57f, 0.09f, kAccent);
      p.fill_circle(0.84f, 0.4f, 0.05f, kYellow);
      break;
    case IconId::AddNote: {
      // The same five points serve the fill and the closed border, so the two cannot drift apart;
      // the cut corner is then covered by the amber fold.
      const ImVec2 outline[5] = {p.at(0.1f, 0.1f), p.at(0.9f, 0.1f), p.at(0.9f, 0.66f), p.at(0.66f, 0.9f),
                                 p.at(0.1f, 0.9f)};
      painter.AddConvexPolyFilled(outline, 5, p.colour(kYellow));
      painter.AddPolyline(outline, 5, p.colour(kAmber), ImDrawFlags_Closed, 1.0f);
      p.fill_polygon({{0.9f, 0.66f}, {0.66f, 0.66f}, {0.66f, 0.9f}}, kAmber);
      p.line(0.24f, 0.34f, 0.76f, 0.34f, kInk, 1.3f);
      p.line(0.24f, 0.52f, 0.6f, 0.52f, kInk, 1.3f);
      break;
    }
    case IconId::ZoomIn: paint_magnifier(p, true); break;
    case IconId::ZoomOut: paint_magnifier(p, false); break;
    case IconId::FitWidth:
      p.page(0.18f, 0.05f, 0.82f, 0.95f);
      p.line(0.0f, 0.5f, 1.0f, 0.5f, kAccent, 1.5f);
      p.line(0.24f, 0.5f, 0.0f, 0.5f, kAccent, 2.0f);
      p.line(0.0f, 0.5f, 0.09f, 0.416f, kAccent, 2.0f);
      p.line(0.0f, 0.5f, 0.09f, 0.584f, kAccent, 2.0f);
      p.line(0.76f, 0.5f, 1.0f, 0.5f, kAccent, 2.0f);
      p.line(1.0f, 0.5f, 0.91f, 0.416f, kAccent, 2.0f);
      p.line(1.0f, 0.5f, 0.91f, 0.584f, kAccent, 2.0f);
      break;
    case IconId::FitPage:
      p.page(0.18f, 0.05f, 0.82f, 0.95f);
      p.line(0.28f, 0.2f, 0.28f, 0.3f, kAccent, 1.5f);
      p.line(0.72f, 0.2f, 0.72f, 0.3f, kAccent, 1.5f);
      p.line(0.28f, 0.2f, 0.72f, 0.2f, kAccent, 1.5f);
      p.line(0.28f, 0.8f, 0.28f, 0.7f, kAccent, 1.5f);
      p.line(0.72f, 0.8f, 0.72f, 0.7f, kAccent, 1.5f);
      p.line(0.28f, 0.8f, 0.72f, 0.8f, kAccent, 1.5f);
      break;
    case IconId::ActualSize:
      p.page(0.18f, 0.05f, 0.82f, 0.95f);
      p.text("1:1", 0.5f, 0.5f, 0.0f, 8.5f, kAccent);
      break;
    case IconId::RotateLeft: paint_rotate(p, 1.0f); break;
    case IconId::RotateRight: paint_rotate(p, -1.0f); break;
    case IconId::FirstPage:
      p.fill_polygon({{0.388f, 0.5f}, {0.708f, 0.308f}, {0.708f, 0.692f}}, kAccent);
      p.line(0.18f, 0.2f, 0.18f, 0.8f, kAccent, 2.0f);
      break;
    case IconId::Previous: p.fill_polygon({{0.296f, 0.5f}, {0.636f, 0.296f}, {0.636f, 0.704f}}, kAccent); break;
    case IconId::Next: p.fill_polygon({{0.704f, 0.5f}, {0.364f, 0.296f}, {0.364f, 0.704f}}, kAccent); break;
    case IconId::LastPage:
      p.fill_polygon({{0.612f, 0.5f}, {0.292f, 0.308f}, {0.292f, 0.692f}}, kAccent);
      p.line(0.82f, 0.2f, 0.82f, 0.8f, kAccent, 2.0f);
      break;
    case IconId::SidePanelToggle:
      p.fill_rect(pt, pt, 1 - pt, 1 - pt, 1.5f, kWhite);
      p.outline_rect(pt, pt, 1 - pt, 1 - pt, 1.5f, kInk, 1.4f);
      p.fill_rect(pt, pt, 0.38f, 0.95f, 1.0f, kPanelTint);
      p.line(0.38f, 0.05f, 0.38f, 0.95f, kInk, 1.4f);
      break;
    case IconId::FullScreen:
      for (float u : {0.08f, 0.92f}) {
        for (float v : {0.08f, 0.92f}) {
          // Each arm points towards the centre from its corner: from 0.08 it runs to 0.38, from
          // 0.92 back to 0.62.
          const float du = u < 0.5f ? 0.3f : -0.3f, dv = v < 0.5f ? 0.3f : -0.3f;
          p.line(u, v, u + du, v, kInk, 1.8f);
          p.line(u, v, u, v + dv, kInk, 1.8f);
        }
      }
      break;
    case IconId::DocumentProperties:
      p.fill_circle(0.5f, 0.5f, 0.46f, kAccent);
      p.text("i", 0.5f, 0.5f, 0.5f, 12.0f, kWhite);
      break;
    case IconId::SinglePage: p.page(0.25f, 0.08f, 0.75f, 0.92f); break;
    case IconId::Continuous:
      // The pages reach 0.9 points beyond the box at top and bottom, which fits in the 4-point
      // inset that paint_icon_button leaves.
      p.page(0.28f, -0.05f, 0.72f, 0.42f);
      p.page(0.28f, 0.55f, 0.72f, 1.05f);
      break;
    case IconId::Facing:
      p.page(0.04f, 0.12f, 0.48f, 0.88f);
      p.page(0.52f, 0.12f, 0.96f, 0.88f);
      break;
    case IconId::ContinuousFacing:
      p.page(0.04f, -0.05f, 0.48f, 0.42f);
      p.page(0.52f, -0.05f, 0.96f, 0.42f);
      p.page(0.04f, 0.55f, 0.48f, 1.05f);
      p.page(0.52f, 0.55f, 0.96f, 1.05f);
      break;
  }
}

// The icon's number is the ImGui ID, so showing the same icon twice in one ID scope needs an extra
// PushID around one of them. The position is read before the item is submitted, since submitting
// moves the cursor.
IconResponse paint_icon_button(IconId icon, std::string_view tooltip, bool enabled, bool selected) {
  ImGui::PushID(static_cast<int>(icon));
  const ImVec2 size(kIconButtonSize, kIconButtonSize);
  IconResponse response;
  response.min = ImGui::GetCursorScreenPos();
  response.max = ImVec2(response.min.x + size.x, response.min.y + size.y);
  if (enabled) {
    response.clicked = ImGui::InvisibleButton("##icon", size);
  } else {
    ImGui::Dummy(size);  // takes its place and senses hovering only
  }
  // Refers to the item submitted last, so nothing may be submitted between the button or dummy and
  // this call. A disabled icon reports hovering too, which lets its tooltip appear.
  response.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  note_item(fmt::format("{}/icon{}", ImGui::GetCurrentWindow()->Name, static_cast<int>(icon)));
  ImGui::PopID();

  ImDrawList& painter = *ImGui::GetWindowDrawList();
  // The background goes in before the icon so that it lies beneath it. Selection wins over
  // hovering, and a disabled icon gets no hover highlight.
  if (selected) {
    painter.AddRectFilled(response.min, response.max, IM_COL32(228, 239, 250, 255), 3.0f);
    painter.AddRect(response.min, response.max, IM_COL32(27, 110, 194, 255), 3.0f, 0, 1.0f);
  } else if (enabled && response.hovered) {
    painter.AddRectFilled(response.min, response.max, IM_COL32(232, 240, 250, 255), 3.0f);
    painter.AddRect(response.min, response.max, IM_COL32(208, 215, 222, 255), 3.0f, 0, 1.0f);
  }
  paint_icon(painter, icon, ImVec2(response.min.x + kInset, response.min.y + kInset), enabled);
  if (response.hovered && !tooltip.empty()) {
    ImGui::BeginTooltip();
    // The end pointer is passed because a string_view need not end in a null character.
    ImGui::TextUnformatted(tooltip.data(), tooltip.data() + tooltip.size());
    ImGui::EndTooltip();
  }
  return response;
}

void icon_button(std::vector<UiAction>& actions, IconId icon, std::string_view tooltip, bool enabled,
                 UiAction action) {
  icon_toggle_button(actions, icon, tooltip, enabled, false, action);
}

// Appends at most one action per call and does not carry it out; the selected look comes from the
// caller, as no toggle state is stored here.
void icon_toggle_button(std::vector<UiAction>& actions, IconId icon, std::string_view tooltip, bool enabled,
                        bool selected, UiAction action) {
  if (paint_icon_button(icon, tooltip, enabled, selected).clicked) actions.push_back(action);
}

// The tooltip is built from the same action that a click appends, so the two cannot disagree. It
// is built on every call, hovered or not, and a temporary result lives until the call returns,
// which is long enough for the tooltip to be drawn.
void shortcut_button(std::vector<UiAction>& actions, IconId icon, std::string_view label, bool enabled,
                     bool selected, UiAction action) {
  icon_toggle_button(actions, icon, with_shortcut(label, action), enabled, selected, action);
}
