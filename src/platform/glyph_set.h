#pragma once
// The characters the interface fonts must hold: a fixed set baked from the
// start (Latin and the punctuation, arrows and marks of the program's own
// texts) and every other character of a text the window has shown. Texts from
// outside (file names, document and outline titles) call `request_glyphs`; the
// next frame's font refresh adds what is new to the atlas. UI thread only.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct CodeRange {
  char32_t first = 0;
  char32_t last = 0;  // inclusive
};

// The fixed set, ascending.
std::span<const CodeRange> fixed_glyph_ranges();

// Invisible format characters (zero-width spaces and joiners, direction
// marks, embeddings, overrides and isolates): the
// toolkit neither joins nor reorders, so they draw nothing and take no room.
// They are never requested; every font holds them as empty glyphs.
std::span<const CodeRange> invisible_glyph_ranges();
bool draws_nothing(char32_t code);

// Requests beyond the fixed set are bounded: a document's outline must not
// grow the atlas past what a texture can hold (4,096 characters, about
// 2048 x 2048 pixels at one pixel per point). Later characters draw as the
// fallback glyph.
inline constexpr std::size_t kMaxRequestedGlyphs = 4096;

// Notes the characters of a text that is, or is about to be, shown (UTF-8;
// invalid bytes count as U+FFFD, as the toolkit draws them). Cheap for text
// whose characters are all known, so it may be called every frame.
void request_glyphs(std::string_view text);

// Every requested character outside the fixed set, ascending. The toolkit
// carries only the Basic Multilingual Plane: a character beyond it is drawn,
// and so requested, as U+FFFD.
std::vector<char32_t> requested_glyphs();
// Grows by one each time a request brings a character not seen before.
std::uint64_t glyph_request_generation();
// Back to the fixed set alone: the requests belong to the fonts of one
// interface, and build_fonts starts a new one with this.
void forget_requested_glyphs();
