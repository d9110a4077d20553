#include "ui/text_size.h"

#include <algorithm>

ScopedTextSize::ScopedTextSize(float points) {
  ImFont* font = ImGui::GetFont();
  const float saved = font->Scale;
  // The toolkit takes the size from the font's scale when the font is pushed.
  font->Scale = saved * points / ImGui::GetFontSize();
  ImGui::PushFont(font);
  font->Scale = saved;
}

ScopedTextSize::~ScopedTextSize() { ImGui::PopFont(); }

void centred_label(const char* text, float points, ImU32 colour, float row_height) {
  float line;
  {
    ScopedTextSize size(points);
    line = ImGui::GetTextLineHeight();
  }
  // A group, so that the next item on the line starts at the row's top again.
  ImGui::BeginGroup();
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (row_height - line) / 2));
  sized_label(text, points, colour);
  ImGui::EndGroup();
}

void sized_label(const char* text, float points, ImU32 colour) {
  ScopedTextSize size(points);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

float text_width(const char* text, float points) {
  ScopedTextSize size(points);
  return ImGui::CalcTextSize(text).x;
}
