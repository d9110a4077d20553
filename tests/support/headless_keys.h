#pragma once
// Key events for a toolkit context without a window: what the SDL back end
// would make of them, set straight into the toolkit's input; and clicks on
// the widgets the frames laid out.
#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/item_rects.h"

namespace headless {

// The toolkit's named keys as SDL scan codes, as the SDL back end maps them.
inline void install_key_map() {
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
  io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
  io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
}

inline void feed(const SDL_Event& event) {
  ImGuiIO& io = ImGui::GetIO();
  if (event.type == SDL_TEXTINPUT) {
    io.AddInputCharactersUTF8(event.text.text);
    return;
  }
  io.KeysDown[event.key.keysym.scancode] = event.type == SDL_KEYDOWN;
  io.KeyCtrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
  io.KeyShift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
  io.KeyAlt = (event.key.keysym.mod & KMOD_ALT) != 0;
}

// The scan code of a key on a US layout, without asking SDL (not started here).
inline SDL_Scancode scancode_of(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - SDLK_a));
  if (key >= SDLK_1 && key <= SDLK_9) return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (key - SDLK_1));
  switch (key) {
    case SDLK_0: return SDL_SCANCODE_0;
    case SDLK_RETURN: return SDL_SCANCODE_RETURN;
    case SDLK_ESCAPE: return SDL_SCANCODE_ESCAPE;
    case SDLK_BACKSPACE: return SDL_SCANCODE_BACKSPACE;
    case SDLK_TAB: return SDL_SCANCODE_TAB;
    case SDLK_SPACE: return SDL_SCANCODE_SPACE;
    case SDLK_MINUS: return SDL_SCANCODE_MINUS;
    case SDLK_EQUALS: return SDL_SCANCODE_EQUALS;
    case SDLK_LEFT: return SDL_SCANCODE_LEFT;
    case SDLK_RIGHT: return SDL_SCANCODE_RIGHT;
    case SDLK_HOME: return SDL_SCANCODE_HOME;
    case SDLK_END: return SDL_SCANCODE_END;
    case SDLK_PAGEUP: return SDL_SCANCODE_PAGEUP;
    case SDLK_PAGEDOWN: return SDL_SCANCODE_PAGEDOWN;
    case SDLK_F3: return SDL_SCANCODE_F3;
    case SDLK_F11: return SDL_SCANCODE_F11;
    default: return SDL_SCANCODE_UNKNOWN;
  }
}

inline SDL_Event key_event(Uint32 type, SDL_Keycode key, std::uint16_t modifiers) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = scancode_of(key);
  event.key.keysym.mod = modifiers;
  return event;
}

inline SDL_Event text_event(const std::string& text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, text.c_str(), sizeof(event.text.text));
  return event;
}

// A press and release as a keyboard sends them; printable keys without Ctrl
// or Alt also type their character.
inline std::vector<SDL_Event> stroke(SDL_Keycode key, std::uint16_t modifiers = KMOD_NONE) {
  std::vector<SDL_Event> events{key_event(SDL_KEYDOWN, key, modifiers)};
  if (key >= 32 && key < 127 && (modifiers & (KMOD_CTRL | KMOD_ALT)) == 0) {
    char c = static_cast<char>(key);
    if ((modifiers & KMOD_SHIFT) != 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    events.push_back(text_event(std::string(1, c)));
  }
  events.push_back(key_event(SDL_KEYUP, key, modifiers));
  return events;
}

// A primary click in the middle of a widget the last frame laid out: the
// pointer there, the press and the release, each in a frame of its own
// (`frame` runs one). False when no widget of that name was laid out.
template <class Frame>
bool click_item(const std::string& name, Frame&& frame) {
  const std::optional<ItemRect> rect = item_rect(name);
  if (!rect) return false;
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = rect->centre();
  frame();
  io.MouseDown[0] = true;
  frame();
  io.MouseDown[0] = false;
  frame();
  return true;
}

}  // namespace headless
