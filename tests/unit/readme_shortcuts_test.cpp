// The README's table of keyboard shortcuts against the program's: every key
// with every mix of Ctrl, Shift and Alt, with and without a document, in a
// text field or not, in full screen or not, goes through the frame's
// shortcut step, and what it does must be what the table says.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <set>
#include <sstream>

#include "app_fixture.h"
#include "ui/shortcuts.h"

namespace {

// The conditions the table's third column can name; when_named maps the wording to them and holds
// evaluates them.
enum class When { Always, Ready, ReadyNotTyping, FullScreen };

struct Row {
  std::string text;  // the row, for messages
  SDL_Keycode key;
  std::uint16_t modifiers;  // KMOD_LCTRL, KMOD_LSHIFT, KMOD_LALT
  UiAction action;
  When when;
};

// The state a press is judged in. The sweep in differences varies typing and full_screen itself
// and takes document_ready from its caller.
struct Inputs {
  bool document_ready, typing, full_screen;
};

bool holds(When when, const Inputs& in) {
  switch (when) {
    case When::Always: return true;
    case When::Ready: return in.document_ready;
    case When::ReadyNotTyping: return in.document_ready && !in.typing;
    case When::FullScreen: return in.full_screen;
  }
  // Not reached for the four enumerators, which all return above.
  return false;
}

// Serves two purposes: it reads the key names in the README, and it is the list of keys that
// differences presses. A key missing here makes a row that uses it fail to parse, and it is also
// never tried.
const std::map<std::string, SDL_Keycode>& key_names() {
  static const std::map<std::string, SDL_Keycode> names = [] {
    std::map<std::string, SDL_Keycode> n = {
        {"+", SDLK_PLUS},       {"=", SDLK_EQUALS},       {"-", SDLK_MINUS},  {"Tab", SDLK_TAB},
        {"Escape", SDLK_ESCAPE}, {"Left", SDLK_LEFT},     {"Right", SDLK_RIGHT}, {"Up", SDLK_UP},
        {"Down", SDLK_DOWN},    {"Page Up", SDLK_PAGEUP}, {"Page Down", SDLK_PAGEDOWN},
        {"Home", SDLK_HOME},    {"End", SDLK_END},        {"Enter", SDLK_RETURN}, {"Space", SDLK_SPACE},
        {"Backspace", SDLK_BACKSPACE}, {"Delete", SDLK_DELETE}, {"Insert", SDLK_INSERT},
    };
    // SDL's letter codes are those of the lower-case letters and run in order, so "C" becomes
    // SDLK_a + 2, which is SDLK_c.
    for (char c = 'A'; c <= 'Z'; ++c) n[std::string(1, c)] = SDLK_a + (c - 'A');
    for (char c = '0'; c <= '9'; ++c) n[std::string(1, c)] = SDLK_0 + (c - '0');
    for (int f = 1; f <= 12; ++f) n["F" + std::to_string(f)] = SDLK_F1 + (f - 1);
    return n;
  }();
  return names;
}

// The README's words for the actions: the menu items' names where there is one.
UiAction action_named(const std::string& name) {
  using A = UiAction;
  // All the tools share one action code and differ only in the value carried with it, so each tool
  // name needs its own pairing.
  auto tool = [](Tool t) { return UiAction(A::SetTool, static_cast<std::uint8_t>(t)); };
  // "Full screen" and "Leave full screen" are the same toggle; the row's condition tells them
  // apart.
  static const std::map<std::string, UiAction> actions = {
      {"Open…", A::Open},
      {"Save", A::Save},
      {"Save a copy as…", A::SaveCopy},
      {"Print…", A::Print},
      {"Close", A::CloseTab},
      {"Close all", A::CloseAll},
      {"Document properties…", A::ShowProperties},
      {"Find…", A::Find},
      {"Next result", A::NextHit},
      {"Previous result", A::PreviousHit},
      {"Next document", A::NextDocument},
      {"Side panel", A::ToggleSidePanel},
      {"Full screen", A::ToggleFullScreen},
      {"Leave full screen", A::ToggleFullScreen},
      {"Zoom in", A::ZoomIn},
      {"Zoom out", A::ZoomOut},
      {"Fit page", A::FitPage},
      {"Actual size", A::ActualSize},
      {"Fit width", A::FitWidth},
      {"Rotate right", A::RotateRight},
      {"Rotate left", A::RotateLeft},
      {"Go to page…", A::GoToPage},
      {"Back", A::Back},
      {"Forward", A::Forward},
      {"Undo last mark", A::UndoMark},
      {"Copy", A::Copy},
      {"Select all (this page)", A::SelectAllOnPage},
      {"Hand tool", tool(Tool::Hand)},
      {"Select text", tool(Tool::SelectText)},
      {"Snapshot (copy area as image)", tool(Tool::Snapshot)},
      {"Add note", tool(Tool::AddNote)},
      {"Next page", A::NextPage},
      {"Previous page", A::PreviousPage},
      {"First page", A::FirstPage},
      {"Last page", A::LastPage},
  };
  const auto found = actions.find(name);
  // An unknown name throws instead of skipping the row, so a reworded README fails the test with
  // the name that no longer matches.
  if (found == actions.end()) throw std::runtime_error("no action is called \"" + name + "\"");
  return found->second;
}

// The wording must match exactly, including the comma in the third one.
When when_named(const std::string& name) {
  static const std::map<std::string, When> whens = {
      {"always", When::Always},
      {"a document is open", When::Ready},
      {"a document is open, outside text fields", When::ReadyNotTyping},
      {"in full screen", When::FullScreen},
  };
  const auto found = whens.find(name);
  if (found == whens.end()) throw std::runtime_error("no condition reads \"" + name + "\"");
  return found->second;
}

std::string trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  // A cell of nothing but spaces ends here, since substr would throw if given npos as its start.
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// "Ctrl+Shift++" is Ctrl, Shift and the + key.
std::pair<SDL_Keycode, std::uint16_t> chord_named(std::string chord) {
  std::uint16_t modifiers = 0;
  // Passes repeat until one strips nothing, so the modifiers may stand in any order.
  for (bool more = true; more;) {
    more = false;
    for (auto [prefix, bit] : {std::pair<const char*, std::uint16_t>{"Ctrl+", KMOD_LCTRL}, {"Shift+", KMOD_LSHIFT},
                               {"Alt+", KMOD_LALT}}) {
      // A prefix counts only when something follows it. "Ctrl+Shift++" loses "Ctrl+", then
      // "Shift+", and the "+" that remains is the key. A bare "Ctrl+" stays whole and is reported
      // as an unknown key.
      if (chord.starts_with(prefix) && chord.size() > std::string(prefix).size()) {
        modifiers |= bit;
        chord = chord.substr(std::string(prefix).size());
        more = true;
      }
    }
  }
  const auto found = key_names().find(chord);
  if (found == key_names().end()) throw std::runtime_error("no key is called \"" + chord + "\"");
  return {found->second, modifiers};
}

// The rows of the table under "## Keyboard shortcuts", one per chord.
std::vector<Row> readme_rows() {
  std::istringstream readme(testing_support::read_file(QUILLORA_README));
  std::string line;
  // If the heading is missing, this reads to the end of the file and no rows come back; the row
  // count check in TableMatchesTheProgram catches that.
  while (std::getline(readme, line) && line != "## Keyboard shortcuts") {
  }
  std::vector<Row> rows;
  int table_line = 0;
  while (std::getline(readme, line) && !line.starts_with("## ")) {
    if (!line.starts_with("|")) {
      // Text between the heading and the table is skipped, but once the table has begun, the first
      // line without a bar ends it.
      if (table_line > 0) break;
      continue;
    }
    if (table_line++ < 2) continue;  // the head and its rule
    std::vector<std::string> cells;
    // Dropping the leading bar avoids an empty first cell. The closing bar adds no fourth cell,
    // because getline yields nothing once the text is used up; spaces after that bar would add one
    // and throw below.
    std::istringstream parts(line.substr(1));
    for (std::string cell; std::getline(parts, cell, '|');) cells.push_back(trim(cell));
    if (cells.size() != 3) throw std::runtime_error("not three cells: " + line);
    const UiAction action = action_named(cells[1]);
    const When when = when_named(cells[2]);
    std::string keys = cells[0];
    // The step of 4 is the length of " or ". "Ctrl++ or Ctrl+=" gives two rows with the same
    // action and condition. At the last chord the search returns npos, so the rest is taken whole
    // and the loop ends.
    for (std::size_t at; !keys.empty(); keys = at == std::string::npos ? "" : keys.substr(at + 4)) {
      at = keys.find(" or ");
      const auto [key, modifiers] = chord_named(keys.substr(0, at));
      rows.push_back(Row{line, key, modifiers, action, when});
    }
  }
  return rows;
}

// What the table says one press does: the row for its key whose Ctrl is the
// press's and whose Shift and Alt are held, with the most modifiers, among
// the rows whose condition holds.
std::vector<UiAction> expected(const std::vector<Row>& rows, SDL_Keycode key, std::uint16_t held, const Inputs& in) {
  const Row* best = nullptr;
  // Starts below zero so that a row without modifiers, with a count of 0, can still be chosen.
  int best_count = -1;
  for (const Row& row : rows) {
    if (row.key != key || !holds(row.when, in)) continue;
    // Ctrl has to agree both ways: a press with Ctrl never falls back to a row without it.
    if (((row.modifiers & KMOD_LCTRL) != 0) != ((held & KMOD_LCTRL) != 0)) continue;
    // Extra Shift or Alt is tolerated, so a plain key's row still applies with Shift held unless a
    // more specific row exists.
    if ((row.modifiers & held) != row.modifiers) continue;
    const int count = std::popcount(static_cast<unsigned>(row.modifiers));
    // With Ctrl+Shift+Tab held, a Ctrl+Tab row counts 1 and a Ctrl+Shift+Tab row counts 2 and
    // wins. On a tie the earlier row stays.
    if (count > best_count) best = &row, best_count = count;
  }
  if (best == nullptr) return {};
  return {best->action};
}

std::string describe(SDL_Keycode key, std::uint16_t held, const Inputs& in) {
  return std::string(held & KMOD_LCTRL ? "Ctrl+" : "") + (held & KMOD_LSHIFT ? "Shift+" : "") +
         (held & KMOD_LALT ? "Alt+" : "") + SDL_GetKeyName(key) + (in.document_ready ? ", document" : ", no document") +
         (in.typing ? ", typing" : "") + (in.full_screen ? ", full screen" : "");
}

}  // namespace

class ReadmeShortcuts : public AppFixture {
 protected:
  // Every key with every modifier mix through the frame's shortcut step;
  // the presses whose actions differ from the table's, described.
  std::vector<std::string> differences(const std::vector<Row>& rows, bool document_ready) {
    std::vector<std::string> found;
    for (const auto& [name, key] : key_names()) {
      // The three low bits of held are Ctrl, Shift and Alt, so 0 to 7 covers every mix; 5, for
      // instance, is Ctrl+Alt.
      for (std::uint16_t held = 0; held < 8; ++held) {
        const std::uint16_t modifiers = (held & 1 ? KMOD_LCTRL : 0) | (held & 2 ? KMOD_LSHIFT : 0) |
                                        (held & 4 ? KMOD_LALT : 0);
        for (bool typing : {false, true}) {
          for (bool full_screen : {false, true}) {
            const Inputs in{document_ready, typing, full_screen};
            app_->full_screen = full_screen;
            // Emptied before each press, so that the comparison sees only what this press queued.
            app_->pending_actions.clear();
            WindowFrame input;
            input.key_presses.push_back(KeyPress{key, modifiers});
            // The step only queues actions and no frame runs during the sweep, so a Close or a
            // zoom is never carried out and cannot change the state for the next press.
            read_frame_keys(*app_, input, typing);
            const std::vector<UiAction> table = expected(rows, key, modifiers, in);
            // Whole lists are compared, so an action queued twice by one press also counts as a
            // difference.
            if (app_->pending_actions != table)
              found.push_back(describe(key, modifiers, in) + ": the program gives " +
                              std::to_string(app_->pending_actions.size()) + " action(s), the table " +
                              (table.empty() ? "none" : "another"));
          }
        }
      }
    }
    // The last pass leaves full screen on and perhaps an action queued; neither may reach the
    // frames that run when a document is opened afterwards.
    app_->full_screen = false;
    app_->pending_actions.clear();
    return found;
  }
};

TEST_F(ReadmeShortcuts, TableMatchesTheProgram) {
  std::vector<Row> rows;
  // The parsing helpers throw on anything they cannot read; caught here, their message becomes the
  // test's failure text.
  try {
    rows = readme_rows();
  } catch (const std::exception& e) {
    FAIL() << "README.md: " << e.what();
  }
  ASSERT_GE(rows.size(), 30u);  // the table was found
  std::set<std::pair<SDL_Keycode, std::uint16_t>> chords;
  // A chord may appear once only, even under different conditions: expected would settle such a
  // tie by row order without a word.
  for (const Row& row : rows) EXPECT_TRUE(chords.insert({row.key, row.modifiers}).second) << "twice: " << row.text;

  // The sweep without a document has to come first, since the test does not close the one it opens
  // next.
  EXPECT_EQ(differences(rows, false), std::vector<std::string>{});
  open_ready(pdf("shortcuts.pdf"));
  EXPECT_EQ(differences(rows, true), std::vector<std::string>{});
}

// Every chord the menus, tooltips and toolbar show (shortcut_text, for every
// action) is one the table gives that action, and the program does it.
TEST_F(ReadmeShortcuts, EveryShownChordIsOneTheTableActsOn) {
  const std::vector<Row> rows = readme_rows();
  // The shown texts' own key names beside the README's.
  const std::map<std::string, std::string> shown_keys = {
      {"\u2212", "-"}, {"\u2190", "Left"}, {"\u2192", "Right"}, {"PgUp", "Page Up"}, {"PgDn", "Page Down"}};
  open_ready(pdf("shortcuts.pdf"));
  int shown = 0;
  for (std::uint8_t code = 0; code < UiAction::kCodeCount; ++code) {
    // The second value is the one in which SetTool carries its tool, so each code is tried with
    // several of them.
    for (std::uint8_t small = 0; small < 4; ++small) {
      const UiAction action(static_cast<UiAction::Code>(code), small);
      std::string text = shortcut_text(action);
      if (text.empty()) continue;
      ++shown;
      // In "Ctrl++" the key is the last character, as cutting after the last plus would leave
      // nothing. "Ctrl+S" is cut at 5. A text without a plus, such as "F11", makes rfind return
      // npos, and adding 1 wraps to 0, so all of it is the key.
      const std::size_t key_at = text.ends_with("++") ? text.size() - 1 : text.rfind('+') + 1;
      const auto alias = shown_keys.find(text.substr(key_at));
      if (alias != shown_keys.end()) text = text.substr(0, key_at) + alias->second;
      const auto [key, modifiers] = chord_named(text);
      bool in_table = false;
      // The modifiers must be equal here, without the tolerance for extra Shift or Alt that
      // expected allows: a shown chord has to stand in the table as it is.
      for (const Row& row : rows) in_table |= row.key == key && row.modifiers == modifiers && row.action == action;
      EXPECT_TRUE(in_table) << shortcut_text(action) << " is shown for an action the table gives it no chord for";
      app_->pending_actions.clear();
      WindowFrame input;
      input.key_presses.push_back(KeyPress{key, modifiers});
      // Pressed with a document open and no text field active, so both of the document conditions
      // hold.
      read_frame_keys(*app_, input, false);
      EXPECT_EQ(app_->pending_actions, std::vector<UiAction>{action}) << shortcut_text(action);
    }
  }
  // Without this count the test would pass with nothing checked if shortcut_text came back empty
  // for every action.
  EXPECT_GE(shown, 30);
  app_->pending_actions.clear();
}
