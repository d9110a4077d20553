#include "platform/key_filter.h"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "platform/window_shell.h"

void KeyFilter::hold(const SDL_Event& event, std::vector<KeyPress>& presses) {
  Held held{event, 0};
  if (event.type == SDL_KEYDOWN) {
    held.serial = next_serial_++;
    presses.push_back({event.key.keysym.sym, static_cast<std::uint16_t>(event.key.keysym.mod), held.serial});
  }
  held_.push_back(held);
}

bool KeyFilter::release(const std::vector<KeyPress>& remaining, const std::function<void(const SDL_Event&)>& feed) {
  std::vector<Held> events = std::move(waiting_);
  waiting_.clear();
  events.insert(events.end(), held_.begin(), held_.end());
  held_.clear();

  std::vector<SDL_Scancode> pressed;  // keys handed over as down in this batch
  bool dropping_text = false;         // the text of a consumed press
  for (const Held& held : events) {
    const SDL_Event& event = held.event;
    if (event.type == SDL_KEYDOWN) {
      const std::uint32_t serial = held.serial;
      const bool kept = std::any_of(remaining.begin(), remaining.end(),
                                                   [&](const KeyPress& press) { return press.serial == serial; });
      dropping_text = !kept;
      if (!kept) {
        if ((event.key.keysym.mod & KMOD_ALT) != 0) alt_chord_ = true;
        continue;
      }
      pressed.push_back(event.key.keysym.scancode);
      feed(event);
    } else if (event.type == SDL_KEYUP) {
      dropping_text = false;
      if (std::find(pressed.begin(), pressed.end(), event.key.keysym.scancode) != pressed.end()) {
        waiting_.push_back(held);
      } else {
        feed(event);
      }
    } else if (event.type == SDL_TEXTINPUT) {
      if (!dropping_text) feed(event);
    } else {
      feed(event);
    }
  }
  return !waiting_.empty();
}

void KeyFilter::after_new_frame() {
  if (!alt_chord_) return;
  ImGui::GetCurrentContext()->NavWindowingToggleLayer = false;
  if (!ImGui::GetIO().KeyAlt) alt_chord_ = false;
}
