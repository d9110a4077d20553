/*
 * Gives the embedded font and logo bytes as read-only spans. Each accessor pairs a begin and an
 * end symbol and passes them to one shared helper that works out the size.
 */
#pragma once
// The fonts and the logo that the build embeds (cmake/assets.cmake).
#include <cstddef>
#include <span>

extern "C" {
// C linkage keeps these names unmangled, so they must match the embedded data's symbols letter for
// letter.
extern const unsigned char quillora_font_regular_begin[], quillora_font_regular_end[];
extern const unsigned char quillora_font_bold_begin[], quillora_font_bold_end[];
extern const unsigned char quillora_font_math_begin[], quillora_font_math_end[];
extern const unsigned char quillora_font_symbols_begin[], quillora_font_symbols_end[];
extern const unsigned char quillora_logo_png_begin[], quillora_logo_png_end[];
}

// The end symbol lies one past the last byte, so the pointer difference is the size. The span
// points at the data and copies nothing.
inline std::span<const unsigned char> embedded(const unsigned char* begin, const unsigned char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}
inline std::span<const unsigned char> font_regular_data() {
  return embedded(quillora_font_regular_begin, quillora_font_regular_end);
}
inline std::span<const unsigned char> font_bold_data() { return embedded(quillora_font_bold_begin, quillora_font_bold_end); }
inline std::span<const unsigned char> font_math_data() { return embedded(quillora_font_math_begin, quillora_font_math_end); }
inline std::span<const unsigned char> font_symbols_data() {
  return embedded(quillora_font_symbols_begin, quillora_font_symbols_end);
}
inline std::span<const unsigned char> logo_png_data() { return embedded(quillora_logo_png_begin, quillora_logo_png_end); }
