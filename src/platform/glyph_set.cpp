#include "platform/glyph_set.h"

#include <algorithm>
#include <bitset>
#include <iterator>

#include "utf8.h"

namespace {

constexpr CodeRange kFixed[] = {
    {0x0020, 0x00FF},  // Basic Latin and Latin-1 (× among them)
    {0x0100, 0x017F},  // Latin Extended-A
    {0x2010, 0x2027},  // dashes, quotation marks, bullet, ellipsis
    {0x2030, 0x203A},  // per mille, single angle quotation marks
    {0x20AC, 0x20AC},  // euro sign
    {0x2190, 0x2193},  // arrows
    {0x2212, 0x2212},  // minus sign
    {0x2714, 0x2714},  // check mark
    {0x2716, 0x2716},  // cross mark
};

constexpr CodeRange kInvisible[] = {
    {0x200B, 0x200F},  // zero-width space, non-joiner and joiner; left-to-right and right-to-left marks
    {0x202A, 0x202E},  // direction embeddings, pop and overrides
    {0x2060, 0x2064},  // word joiner and the invisible operators
    {0x2066, 0x2069},  // direction isolates
};

constexpr char32_t kPlaneEnd = 0x10000;

// One bit per character of the plane: requested (or fixed) already.
struct Requests {
  Requests() {
    // Invisible characters count as known: none is ever requested.
    for (std::span<const CodeRange> set : {std::span<const CodeRange>(kFixed), std::span<const CodeRange>(kInvisible)})
      for (const CodeRange& range : set)
        for (char32_t c = range.first; c <= range.last; ++c) known.set(c);
  }
  std::bitset<kPlaneEnd> known;
  std::vector<char32_t> added;
  std::uint64_t generation = 0;
};

Requests& requests() {
  static Requests state;
  return state;
}

}  // namespace

std::span<const CodeRange> fixed_glyph_ranges() { return kFixed; }

std::span<const CodeRange> invisible_glyph_ranges() { return kInvisible; }

bool draws_nothing(char32_t code) {
  return std::any_of(std::begin(kInvisible), std::end(kInvisible),
                     [code](const CodeRange& range) { return code >= range.first && code <= range.last; });
}

void request_glyphs(std::string_view text) {
  // ASCII is fixed; most texts are nothing else.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return;
  Requests& state = requests();
  char32_t code = 0;
  for (std::size_t i = 0; i < text.size();) {
    const int n = decode_utf8(text, i, code);
    i += static_cast<std::size_t>(n < 0 ? -n : n);
    if (code < 0x20) continue;  // line breaks and controls draw nothing
    if (code >= kPlaneEnd) code = 0xFFFD;
    if (state.known.test(code)) continue;
    if (state.added.size() >= kMaxRequestedGlyphs) return;  // the rest stay fallback glyphs
    state.known.set(code);
    state.added.push_back(code);
    ++state.generation;
  }
}

std::vector<char32_t> requested_glyphs() {
  std::vector<char32_t> all = requests().added;
  std::sort(all.begin(), all.end());
  return all;
}

std::uint64_t glyph_request_generation() { return requests().generation; }

void forget_requested_glyphs() {
  // The generation goes on counting: a font build compares it, never resets it.
  const std::uint64_t generation = requests().generation;
  requests() = Requests();
  requests().generation = generation + 1;
}
