/*
 * Feeds made-up key presses to the shortcut readers and checks both what they return and what they
 * leave behind. read_shortcuts works on the caller's vector: it returns the actions of the chords
 * that match and removes the presses those chords used, so the rest can go on to the widgets.
 * ShortcutInputs decides which chords may act, and the tests vary it: ready, typing, without a
 * document, in full screen. Each check of the leftover size comes after the call, since the call
 * is what shrinks the vector.
 */
#include <gtest/gtest.h>

#include "ui/shortcuts.h"

namespace {

KeyPress key(SDL_Keycode code, std::uint16_t modifiers = KMOD_NONE) { return KeyPress{code, modifiers}; }

UiAction tool(Tool t) { return UiAction(UiAction::SetTool, static_cast<std::uint8_t>(t)); }

// One frame's presses with the exact actions, in order, that they must give. left defaults to 0,
// so a row has to state it when a press should go unused, as Ctrl+H does with 1.
struct Case {
  const char* what;
  std::vector<KeyPress> presses;
  ShortcutInputs inputs;
  std::vector<UiAction> actions;
  std::size_t left = 0;  // presses no chord consumed
};

// kTyping and kNoDocument each flip one field of kReady, so a different result comes from that
// field alone.
constexpr ShortcutInputs kReady{.typing = false, .document_ready = true, .full_screen = false};
constexpr ShortcutInputs kTyping{.typing = true, .document_ready = true, .full_screen = false};
constexpr ShortcutInputs kNoDocument{.typing = false, .document_ready = false, .full_screen = false};
// SDL has separate bits for the left and right modifier keys. This sets the left pair while the
// Ctrl+S row uses the right Ctrl, so chords have to accept either side.
constexpr std::uint16_t kCtrlShift = KMOD_LCTRL | KMOD_LSHIFT;

}  // namespace

TEST(Shortcuts, ChordsMatchInTableOrderAndConsumeTheirPresses) {
  using A = UiAction;
  // Several Shift rows depend on the order of the chords. An extra Shift does not spoil a match
  // (Alt+Shift+Left still goes back), so Ctrl+Shift+S would fit Ctrl+S too; the longer chord has
  // to be tried first and take the press. An extra Ctrl does count: Ctrl+G must not set the tool
  // that G sets.
  const std::vector<Case> cases = {
      {"Ctrl+Shift+S saves a copy only", {key(SDLK_s, kCtrlShift)}, kReady, {A::SaveCopy}},
      {"Ctrl+S saves", {key(SDLK_s, KMOD_RCTRL)}, kReady, {A::Save}},
      {"Ctrl+Shift+W closes all only", {key(SDLK_w, kCtrlShift)}, kReady, {A::CloseAll}},
      {"Shift+F3 previous only", {key(SDLK_F3, KMOD_LSHIFT)}, kReady, {A::PreviousHit}},
      {"Ctrl+Shift+plus rotates", {key(SDLK_PLUS, kCtrlShift)}, kReady, {A::RotateRight}},
      {"Ctrl+Shift+equals rotates", {key(SDLK_EQUALS, kCtrlShift)}, kReady, {A::RotateRight}},
      {"Ctrl+equals zooms in", {key(SDLK_EQUALS, KMOD_LCTRL)}, kReady, {A::ZoomIn}},
      {"keypad minus zooms out", {key(SDLK_KP_MINUS, KMOD_LCTRL)}, kReady, {A::ZoomOut}},
      {"Ctrl+Shift+minus rotates left", {key(SDLK_MINUS, kCtrlShift)}, kReady, {A::RotateLeft}},
      {"Alt+Left goes back", {key(SDLK_LEFT, KMOD_LALT)}, kReady, {A::Back}},
      {"Alt+Shift+Left goes back too", {key(SDLK_LEFT, KMOD_LALT | KMOD_LSHIFT)}, kReady, {A::Back}},
      {"Left alone is the previous page", {key(SDLK_LEFT)}, kReady, {A::PreviousPage}},
      {"Ctrl+H is no chord", {key(SDLK_h, KMOD_LCTRL)}, kReady, {}, 1},
      {"G sets the snapshot tool, Ctrl+G goes to a page",
       {key(SDLK_g), key(SDLK_g, KMOD_LCTRL)}, kReady, {A::GoToPage, tool(Tool::Snapshot)}},
      {"two presses in one frame yield one action",
       {key(SDLK_PAGEDOWN), key(SDLK_PAGEDOWN)}, kReady, {A::NextPage}},
      {"the table's order, not the pressing order",
       {key(SDLK_END), key(SDLK_o, KMOD_LCTRL)}, kReady, {A::Open, A::LastPage}},
      {"Escape outside full screen is left to the widgets", {key(SDLK_ESCAPE)}, kReady, {}, 1},
      {"Escape leaves full screen even while typing", {key(SDLK_ESCAPE)},
       ShortcutInputs{.typing = true, .document_ready = true, .full_screen = true}, {A::ToggleFullScreen}},
  };
  for (const Case& c : cases) {
    // The row is const and the call removes presses, so it gets a copy.
    std::vector<KeyPress> presses = c.presses;
    EXPECT_EQ(read_shortcuts(presses, c.inputs), c.actions) << c.what;
    EXPECT_EQ(presses.size(), c.left) << c.what;
  }
}

// The split is not simply by Ctrl: Ctrl+Z stays with the field, while F3 acts with no modifier at
// all.
TEST(Shortcuts, TextFieldsKeepPlainKeysButNotTheCommandChords) {
  std::vector<KeyPress> presses = {key(SDLK_h),      key(SDLK_v),         key(SDLK_g),
                                   key(SDLK_n),      key(SDLK_LEFT),      key(SDLK_RIGHT),
                                   key(SDLK_HOME),   key(SDLK_END),       key(SDLK_PAGEUP),
                                   key(SDLK_PAGEDOWN), key(SDLK_z, KMOD_LCTRL)};
  EXPECT_TRUE(read_shortcuts(presses, kTyping).empty());
  EXPECT_EQ(presses.size(), 11u);  // all still there for the focused field

  // S is pressed before O here, yet Open is expected before Save.
  presses = {key(SDLK_s, KMOD_LCTRL), key(SDLK_o, KMOD_LCTRL), key(SDLK_w, KMOD_LCTRL), key(SDLK_F3),
             key(SDLK_PLUS, KMOD_LCTRL), key(SDLK_MINUS, KMOD_LCTRL), key(SDLK_0, KMOD_LCTRL)};
  EXPECT_EQ(read_shortcuts(presses, kTyping),
            (std::vector<UiAction>{UiAction::Open, UiAction::Save, UiAction::CloseTab, UiAction::NextHit,
                                   UiAction::ZoomIn, UiAction::ZoomOut, UiAction::FitPage}));
  EXPECT_TRUE(presses.empty());
}

TEST(Shortcuts, WithoutAReadyDocumentOnlyTheAlwaysChordsAct) {
  std::vector<KeyPress> presses = {
      key(SDLK_p, KMOD_LCTRL), key(SDLK_F3),   key(SDLK_PLUS, KMOD_LCTRL), key(SDLK_PLUS, kCtrlShift),
      key(SDLK_PAGEDOWN),      key(SDLK_h),    key(SDLK_g, KMOD_LCTRL),    key(SDLK_LEFT, KMOD_LALT),
      key(SDLK_o, KMOD_LCTRL), key(SDLK_s, KMOD_LCTRL), key(SDLK_w, KMOD_LCTRL), key(SDLK_d, KMOD_LCTRL),
      key(SDLK_f, KMOD_LCTRL), key(SDLK_TAB, KMOD_LCTRL), key(SDLK_F4), key(SDLK_F11)};
  EXPECT_EQ(read_shortcuts(presses, kNoDocument),
            (std::vector<UiAction>{UiAction::Open, UiAction::Save, UiAction::CloseTab, UiAction::ShowProperties,
                                   UiAction::Find, UiAction::NextDocument, UiAction::ToggleSidePanel,
                                   UiAction::ToggleFullScreen}));
  // Of the 16 presses the last eight act and are consumed; the first eight, Ctrl+P to Alt+Left,
  // stay in the vector instead of being swallowed.
  EXPECT_EQ(presses.size(), 8u);
}

TEST(Shortcuts, CopyAndSelectAllFollowTheSameModifierRule) {
  const std::vector<std::pair<KeyPress, bool>> cases = {
      {key(SDLK_a, KMOD_LCTRL), true},
      {key(SDLK_a, kCtrlShift), true},  // Shift and Alt beyond the chord's own still match
      {key(SDLK_a, KMOD_LCTRL | KMOD_RALT), true},
      {key(SDLK_a), false},
      {key(SDLK_a, KMOD_LSHIFT), false},
  };
  for (const auto& [press, expected] : cases) {
    // The unrelated Z shows that just the matching press is removed: Ctrl+A leaves 1 of 2, a plain
    // A leaves both.
    std::vector<KeyPress> presses = {press, key(SDLK_z)};
    EXPECT_EQ(read_select_all_chord(presses), expected) << press.modifiers;
    EXPECT_EQ(presses.size(), expected ? 1u : 2u) << press.modifiers;

    // The same modifiers with C, so the two chords cannot drift apart in their rule.
    std::vector<KeyPress> copy = {KeyPress{SDLK_c, press.modifiers}};
    EXPECT_EQ(read_copy_chord(copy), expected) << press.modifiers;
  }
}
