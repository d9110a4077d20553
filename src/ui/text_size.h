#pragma once
// Text at a size other than the default: the current font, scaled, for as
// long as the object lives. Windows begun meanwhile (tooltips) inherit the
// size, so callers end the scope before they show one.
#include <imgui.h>

class ScopedTextSize {
 public:
  explicit ScopedTextSize(float points);
  ~ScopedTextSize();
  ScopedTextSize(const ScopedTextSize&) = delete;
  ScopedTextSize& operator=(const ScopedTextSize&) = delete;
};

// How wide the text is drawn at that size.
float text_width(const char* text, float points);

// A label at that size and colour.
void sized_label(const char* text, float points, ImU32 colour);
// The same, centred vertically in a row of that height from the cursor's line.
void centred_label(const char* text, float points, ImU32 colour, float row_height);
