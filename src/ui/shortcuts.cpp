#include "ui/shortcuts.h"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/form_overlay.h"

namespace {

enum Modifiers : unsigned { kNone = 0, kCtrl = 1, kShift = 2, kAlt = 4 };

enum class When : std::uint8_t { Always, Ready, ReadyNotTyping, FullScreen };

struct Chord {
  SDL_Keycode key;
  unsigned modifiers;
  When when;
  UiAction action;
};

// The keypad's plus and minus are the same logical keys as the main ones.
SDL_Keycode logical_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_PLUS: return SDLK_PLUS;
    case SDLK_KP_MINUS: return SDLK_MINUS;
    default: return key;
  }
}

// Ctrl must match exactly; Shift and Alt beyond the chord's own are allowed.
bool matches(const Chord& chord, const KeyPress& press) {
  if (logical_key(press.key) != chord.key) return false;
  const bool ctrl = (press.modifiers & KMOD_CTRL) != 0;
  const bool shift = (press.modifiers & KMOD_SHIFT) != 0;
  const bool alt = (press.modifiers & KMOD_ALT) != 0;
  if (ctrl != ((chord.modifiers & kCtrl) != 0)) return false;
  if ((chord.modifiers & kShift) != 0 && !shift) return false;
  if ((chord.modifiers & kAlt) != 0 && !alt) return false;
  return true;
}

// Removes every matching press; true when there was one.
bool consume(std::vector<KeyPress>& presses, const Chord& chord) {
  const auto end = std::remove_if(presses.begin(), presses.end(),
                                  [&](const KeyPress& press) { return matches(chord, press); });
  const bool found = end != presses.end();
  presses.erase(end, presses.end());
  return found;
}

UiAction tool(Tool t) { return UiAction(UiAction::SetTool, static_cast<std::uint8_t>(t)); }

// A chord with more modifiers comes before the one with fewer on the same key.
const std::array<Chord, 37> kChords = {{
    {SDLK_o, kCtrl, When::Always, UiAction::Open},
    {SDLK_s, kCtrl | kShift, When::Always, UiAction::SaveCopy},
    {SDLK_s, kCtrl, When::Always, UiAction::Save},
    {SDLK_p, kCtrl, When::Ready, UiAction::Print},
    {SDLK_w, kCtrl | kShift, When::Always, UiAction::CloseAll},
    {SDLK_w, kCtrl, When::Always, UiAction::CloseTab},
    {SDLK_d, kCtrl, When::Always, UiAction::ShowProperties},
    {SDLK_f, kCtrl, When::Always, UiAction::Find},
    {SDLK_TAB, kCtrl, When::Always, UiAction::NextDocument},
    {SDLK_F4, kNone, When::Always, UiAction::ToggleSidePanel},
    {SDLK_F11, kNone, When::Always, UiAction::ToggleFullScreen},
    {SDLK_ESCAPE, kNone, When::FullScreen, UiAction::ToggleFullScreen},
    {SDLK_F3, kShift, When::Ready, UiAction::PreviousHit},
    {SDLK_F3, kNone, When::Ready, UiAction::NextHit},
    {SDLK_PLUS, kCtrl | kShift, When::Ready, UiAction::RotateRight},
    {SDLK_EQUALS, kCtrl | kShift, When::Ready, UiAction::RotateRight},
    {SDLK_MINUS, kCtrl | kShift, When::Ready, UiAction::RotateLeft},
    {SDLK_PLUS, kCtrl, When::Ready, UiAction::ZoomIn},
    {SDLK_EQUALS, kCtrl, When::Ready, UiAction::ZoomIn},
    {SDLK_MINUS, kCtrl, When::Ready, UiAction::ZoomOut},
    {SDLK_0, kCtrl, When::Ready, UiAction::FitPage},
    {SDLK_1, kCtrl, When::Ready, UiAction::ActualSize},
    {SDLK_2, kCtrl, When::Ready, UiAction::FitWidth},
    {SDLK_g, kCtrl, When::Ready, UiAction::GoToPage},
    {SDLK_LEFT, kAlt, When::Ready, UiAction::Back},
    {SDLK_RIGHT, kAlt, When::Ready, UiAction::Forward},
    {SDLK_z, kCtrl, When::ReadyNotTyping, UiAction::UndoMark},
    {SDLK_h, kNone, When::ReadyNotTyping, tool(Tool::Hand)},
    {SDLK_v, kNone, When::ReadyNotTyping, tool(Tool::SelectText)},
    {SDLK_g, kNone, When::ReadyNotTyping, tool(Tool::Snapshot)},
    {SDLK_n, kNone, When::ReadyNotTyping, tool(Tool::AddNote)},
    {SDLK_PAGEDOWN, kNone, When::ReadyNotTyping, UiAction::NextPage},
    {SDLK_RIGHT, kNone, When::ReadyNotTyping, UiAction::NextPage},
    {SDLK_PAGEUP, kNone, When::ReadyNotTyping, UiAction::PreviousPage},
    {SDLK_LEFT, kNone, When::ReadyNotTyping, UiAction::PreviousPage},
    {SDLK_HOME, kNone, When::ReadyNotTyping, UiAction::FirstPage},
    {SDLK_END, kNone, When::ReadyNotTyping, UiAction::LastPage},
}};

// The chords read after the zoom gesture (read_copy_chord, read_select_all_chord).
const Chord kCopyChord{SDLK_c, kCtrl, When::Always, UiAction::Copy};
const Chord kSelectAllChord{SDLK_a, kCtrl, When::Always, UiAction::SelectAllOnPage};

std::string key_text(SDL_Keycode key) {
  switch (key) {
    case SDLK_PLUS: return "+";
    case SDLK_EQUALS: return "=";
    case SDLK_MINUS: return "\u2212";  // the minus sign, as wide as the plus
    case SDLK_LEFT: return "\u2190";
    case SDLK_RIGHT: return "\u2192";
    case SDLK_PAGEUP: return "PgUp";
    case SDLK_PAGEDOWN: return "PgDn";
    case SDLK_ESCAPE: return "Esc";
    default: break;
  }
  if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('A' + (key - SDLK_a)));
  if (key >= SDLK_F1 && key <= SDLK_F12) return "F" + std::to_string(key - SDLK_F1 + 1);
  return SDL_GetKeyName(key);  // digits, Tab, Home, End
}

std::string chord_text(const Chord& chord) {
  std::string text;
  if ((chord.modifiers & kCtrl) != 0) text += "Ctrl+";
  if ((chord.modifiers & kShift) != 0) text += "Shift+";
  if ((chord.modifiers & kAlt) != 0) text += "Alt+";
  return text + key_text(chord.key);
}

bool holds(When when, const ShortcutInputs& inputs) {
  switch (when) {
    case When::Always: return true;
    case When::Ready: return inputs.document_ready;
    case When::ReadyNotTyping: return inputs.document_ready && !inputs.typing;
    case When::FullScreen: return inputs.full_screen;
  }
  return false;
}

}  // namespace

std::vector<UiAction> read_shortcuts(std::vector<KeyPress>& presses, const ShortcutInputs& inputs) {
  std::vector<UiAction> actions;
  for (const Chord& chord : kChords) {
    // A chord whose condition is false leaves its presses for the widgets.
    if (!holds(chord.when, inputs)) continue;
    if (consume(presses, chord)) actions.push_back(chord.action);
  }
  return actions;
}

bool read_copy_chord(std::vector<KeyPress>& presses) { return consume(presses, kCopyChord); }

bool read_select_all_chord(std::vector<KeyPress>& presses) { return consume(presses, kSelectAllChord); }

std::string shortcut_text(const UiAction& action) {
  for (const Chord& chord : kChords)
    if (chord.action == action) return chord_text(chord);
  for (const Chord& chord : {kCopyChord, kSelectAllChord})
    if (chord.action == action) return chord_text(chord);
  return "";
}

std::string with_shortcut(std::string_view label, const UiAction& action) {
  const std::string chord = shortcut_text(action);
  return chord.empty() ? std::string(label) : fmt::format("{} ({})", label, chord);
}

void read_frame_keys(AppState& app, WindowFrame& frame, bool typing) {
  const DocumentTab* active = app.active();
  const bool document_ready = active != nullptr && active->load_state.is_ready();
  std::vector<UiAction> shortcuts =
      read_shortcuts(frame.key_presses, ShortcutInputs{typing, document_ready, app.full_screen});
  app.pending_actions.insert(app.pending_actions.end(), shortcuts.begin(), shortcuts.end());

  // Copy and Select all, only outside text fields. The shell's Copy command
  // stays in the input for a focused field; without it Ctrl+C is consumed
  // whatever the focus. Ctrl+A is left to text fields.
  const bool copy = frame.copy_command || read_copy_chord(frame.key_presses);
  if (copy && document_ready && !typing) app.pending_actions.emplace_back(UiAction::Copy);
  if (document_ready && !typing && read_select_all_chord(frame.key_presses))
    app.pending_actions.emplace_back(UiAction::SelectAllOnPage);
}

void read_frame_keys(AppState& app, WindowFrame& frame) {
  // Before the toolkit's new frame this holds what the last frame's text
  // fields asked for: true while one of them had the keyboard focus.
  // A form field's editor asks for the focus in the frame that opens it and
  // has it only from the next: keys typed in between are typing already.
  const ImGuiContext* context = ImGui::GetCurrentContext();
  const DocumentTab* active = app.active();
  const bool field_editor_open = active != nullptr && editing_text_field(*active);
  read_frame_keys(app, frame, field_editor_open || (context != nullptr && context->WantTextInputNextFrame > 0));
}
