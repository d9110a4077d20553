/*
 * Turns points on a page into positions between its characters, and a pair of such positions into
 * text or a mark. The drag and double-click functions store the pair as anchor and cursor in the
 * tab's selection; selection_text and add_mark_from_selection read it back in ascending order. All
 * of them work from the characters in tab.page_chars and change no selection while the page has
 * none there. A drag must begin with start_selection_drag, because continuing one only moves the
 * cursor of a selection already on that page. Equal anchor and cursor count as no selection.
 */
#include "app/selection.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <limits>

#include "utf8.h"

namespace {

constexpr Text kSelectFirst{"Select some text first (V, then drag over it).",
                            "Pilih teks dulu (V, lalu seret di atasnya)."};
// Red, green and blue used when the caller names no colour. A highlight falls back on the colour
// remembered in the application state instead.
constexpr std::array<std::uint8_t, 3> kUnderline{21, 101, 192};
constexpr std::array<std::uint8_t, 3> kStrikeout{211, 47, 47};

// Horizontal distance plus four times the vertical one: the next line is
// farther away than the next word.
float caret_distance(const Rect& box, float x, float y) {
  const float dx = x < box.left ? box.left - x : (x > box.right ? x - box.right : 0.0f);
  const float dy = y < box.bottom ? box.bottom - y : (y > box.top ? y - box.top : 0.0f);
  return dx + 4.0f * dy;
}

bool is_word_char(std::uint32_t code) {
  // Unicode counts the underscore as neither alphabetic nor numeric, so it needs its own test.
  if (code == U'_') return true;
  const auto c = static_cast<UChar32>(code);
  // The numeric type takes in more than decimal digits: a fraction sign such as ½ belongs to a
  // word too.
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Selected characters lie between the smaller and the larger position.
std::pair<std::uint64_t, std::uint64_t> ordered(const TextSelection& selection) {
  // A drag to the left puts the cursor before the anchor: anchor 12 and cursor 5 give 5 to 12.
  return {std::min(selection.anchor, selection.cursor), std::max(selection.anchor, selection.cursor)};
}

// Null means no characters are stored for the page, unlike an empty vector, which is a stored page
// without text. The pointer leads into the tab's map, so use it at once and do not keep it.
const std::vector<PageChar>* chars_of(const DocumentTab& tab, std::uint16_t page) {
  const auto found = tab.page_chars.find(page);
  return found == tab.page_chars.end() ? nullptr : &found->second;
}

}  // namespace

std::optional<std::uint64_t> nearest_char(const std::vector<PageChar>& chars, float x, float y) {
  std::optional<std::uint64_t> best;
  float best_distance = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // Characters without a box are passed over, so an index returned from here has a box and
    // caret_index may dereference it unchecked.
    if (!chars[i].box) continue;
    const float d = caret_distance(*chars[i].box, x, y);
    // Only a strictly nearer one replaces the earlier character.
    if (!best || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

std::optional<std::uint64_t> caret_index(const std::vector<PageChar>& chars, float x, float y) {
  const std::optional<std::uint64_t> best = nearest_char(chars, x, y);
  if (!best) return std::nullopt;
  const Rect& box = *chars[*best].box;
  // For a box from 10 to 20, x = 16 gives the position after the character and x = 15 the one
  // before. The result can equal chars.size(), the position after the last character.
  return *best + (x > (box.left + box.right) / 2 ? 1 : 0);
}

std::pair<std::uint64_t, std::uint64_t> word_range(const std::vector<PageChar>& chars, std::uint64_t i) {
  if (i >= chars.size() || !is_word_char(chars[i].code)) return {i, i + 1};
  // The range is half open and grows both ways from i: in "go to_day", i = 4 gives 3 to 9.
  std::uint64_t start = i, end = i + 1;
  while (start > 0 && is_word_char(chars[start - 1].code)) --start;
  while (end < chars.size() && is_word_char(chars[end].code)) ++end;
  return {start, end};
}

std::vector<Rect> selection_rects(const std::vector<PageChar>& chars, std::uint64_t start, std::uint64_t end) {
  std::vector<Rect> rects;
  const std::uint64_t bound = std::min<std::uint64_t>(end, chars.size());
  std::optional<Rect> run;
  for (std::uint64_t i = start; i < bound; ++i) {
    // A character without a box neither adds to the run nor ends it.
    if (!chars[i].box) continue;
    const Rect& b = *chars[i].box;
    if (run) {
      // The overlap is measured against the smaller height, so small print joins its line. For a
      // run from 100 to 112, a box from 104 to 110 overlaps by 6 and needs 3; one from 86 to 98
      // gives -2 and starts a new rectangle.
      const float overlap = std::min(run->top, b.top) - std::max(run->bottom, b.bottom);
      const float h = std::min(b.top - b.bottom, run->top - run->bottom);
      // Same line when the heights overlap by half and the box does not
      // jump back to the left of the run.
      if (overlap >= 0.5f * h && b.left >= run->left - 0.5f) {
        run = Rect{std::min(run->left, b.left), std::min(run->bottom, b.bottom), std::max(run->right, b.right),
                   std::max(run->top, b.top)};
        continue;
      }
      rects.push_back(*run);
    }
    run = b;
  }
  // The loop stores a run only when the next one begins, so the last is still open here.
  if (run) rects.push_back(*run);
  return rects;
}

std::optional<std::string> selection_text(const DocumentTab& tab) {
  if (!tab.selection || tab.selection->anchor == tab.selection->cursor) return std::nullopt;
  const std::vector<PageChar>* chars = chars_of(tab, tab.selection->page);
  if (chars == nullptr) return std::nullopt;
  const auto [start, end] = ordered(*tab.selection);
  std::string text;
  for (std::uint64_t i = start; i < std::min<std::uint64_t>(end, chars->size()); ++i) {
    const std::uint32_t code = (*chars)[i].code;
    if (code == 2) {
      text += '-';  // PDFium's soft hyphen at a line end
    } else if (code == 9) {
      text += '\t';
    } else if (code == 10) {
      // Code 13 adds nothing below, so a 13, 10 pair in the page gives one line break and not two.
      text += "\r\n";
    } else if (code < 32 || (code >= 127 && code <= 159)) {
      // other control characters (13 among them) give nothing
    } else {
      append_utf8(text, static_cast<char32_t>(code));
    }
  }
  return text;
}

void add_mark_from_selection(AppState& app, MarkKind kind, std::optional<std::array<std::uint8_t, 3>> colour) {
  std::array<std::uint8_t, 3> rgb{};
  switch (kind) {
    case MarkKind::Highlight:
      rgb = colour.value_or(app.highlight_colour);
      app.highlight_colour = rgb;  // remembered even when nothing is selected
      break;
    case MarkKind::Underline: rgb = colour.value_or(kUnderline); break;
    case MarkKind::Strikeout: rgb = colour.value_or(kStrikeout); break;
    case MarkKind::Note: return;  // notes come from the note tool
  }
  DocumentTab* tab = app.active();
  if (tab == nullptr || !tab->load_state.is_ready()) return;
  if (!tab->selection || tab->selection->anchor == tab->selection->cursor) {
    app.status_text = kSelectFirst.str();
    return;
  }
  const std::vector<PageChar>* chars = chars_of(*tab, tab->selection->page);
  if (chars == nullptr) return;
  const auto [start, end] = ordered(*tab->selection);
  std::vector<Rect> rects = selection_rects(*chars, start, end);
  // Characters without boxes give nothing to mark; the selection then stays.
  if (rects.empty()) return;
  app.engine.send_engine_command(cmd::AddMark{rgb, kind, tab->selection->page, tab->doc_id, std::move(rects)});
  // Cleared only after the command has taken its page. The tab's marks themselves change when the
  // engine's MarksChanged reply is applied.
  tab->selection.reset();
}

void start_selection_drag(DocumentTab& tab, std::uint16_t page, float origin_x, float origin_y, float x, float y) {
  const std::vector<PageChar>* chars = chars_of(tab, page);
  if (chars == nullptr) return;
  // The anchor comes from where the button went down, as the pointer has already moved on when the
  // drag is recognised.
  const std::optional<std::uint64_t> anchor = caret_index(*chars, origin_x, origin_y);
  if (!anchor) return;
  const std::uint64_t cursor = caret_index(*chars, x, y).value_or(*anchor);
  tab.selection = TextSelection{*anchor, cursor, page};
}

void continue_selection_drag(DocumentTab& tab, std::uint16_t page, float x, float y) {
  const std::vector<PageChar>* chars = chars_of(tab, page);
  // The selection stays on one page: points on another page are ignored.
  if (chars == nullptr || !tab.selection || tab.selection->page != page) return;
  if (const std::optional<std::uint64_t> cursor = caret_index(*chars, x, y)) tab.selection->cursor = *cursor;
}

void select_word_at(DocumentTab& tab, std::uint16_t page, float x, float y) {
  const std::vector<PageChar>* chars = chars_of(tab, page);
  if (chars == nullptr) return;
  // Uses the character and not the caret position: on the right half of a word's last letter the
  // caret lies after the word, and the space behind it would be selected.
  const std::optional<std::uint64_t> i = nearest_char(*chars, x, y);
  if (!i) return;
  const auto [start, end] = word_range(*chars, *i);
  tab.selection = TextSelection{start, end, page};
}
