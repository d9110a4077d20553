#include "ui/text_size.h"

ScopedTextSize::ScopedTextSize(float points) {
  ImFont* font = ImGui::GetFont();
  const float saved = font->Scale;
  // The toolkit takes the size from the font's scale when the font is pushed.
  font->Scale = saved * points / ImGui::GetFontSize();
  ImGui::PushFont(font);
  font->Scale = saved;
}

ScopedTextSize::~ScopedTextSize() { ImGui::PopFont(); }

void sized_label(const char* text, float points, ImU32 colour) {
  ScopedTextSize size(points);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}
