#pragma once
// The main window's keyboard shortcuts: chords read from the frame's queue of
// key presses (the window shell fills it from SDL key events, auto-repeats
// included) and turned into actions. A matching press is consumed, so no
// later chord sees it.
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "platform/window_shell.h"

struct ShortcutInputs {
  bool typing = false;          // a widget held the keyboard focus at the end of the last frame
  bool document_ready = false;  // the active tab is Ready
  bool full_screen = false;
};

// The chords in their fixed test order; the actions in that order.
std::vector<UiAction> read_shortcuts(std::vector<KeyPress>& presses, const ShortcutInputs& inputs);

// The chords read after the zoom gesture, by the same matching rule: Ctrl+C
// (the copy request when the shell reported no Copy command) and Ctrl+A.
// Each consumes its presses; true when there was one.
bool read_copy_chord(std::vector<KeyPress>& presses);
bool read_select_all_chord(std::vector<KeyPress>& presses);

// How menus and tooltips write the chord that does `action`: the first of
// the table's chords for it ("Ctrl+Shift+S", "Alt+←", "PgUp"); empty when
// no chord does it.
std::string shortcut_text(const UiAction& action);
// A tooltip's "label (chord)", or the label alone when no chord does it.
std::string with_shortcut(std::string_view label, const UiAction& action);

// The frame's shortcut steps, run before the toolkit sees the frame's keys so
// that a consumed press reaches no widget: the chords, then Copy and Select
// all, appended to pending_actions in that order. `typing` is whether a text
// field held the focus at the end of the last frame.
void read_frame_keys(AppState& app, WindowFrame& frame, bool typing);
// The same, with `typing` asked of the current toolkit context.
void read_frame_keys(AppState& app, WindowFrame& frame);
