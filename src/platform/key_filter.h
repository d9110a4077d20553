#pragma once
// Key events wait here between the event loop and the toolkit, so that the
// shortcut step can take the presses of its chords before any widget sees
// them: a consumed press, and the text it typed, never reach the toolkit.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

struct KeyPress;

class KeyFilter {
 public:
  // Holds a key-down, key-up or text event; a key-down also becomes a press
  // in `presses`, tagged so that it can be found again.
  void hold(const SDL_Event& event, std::vector<KeyPress>& presses);

  // Hands the toolkit, in order, the held events whose presses are still in
  // `remaining`, with their texts, and every release. A release of a key
  // whose press is handed over in the same batch waits for the next batch,
  // so the toolkit sees the key down in one frame. True when releases wait.
  bool release(const std::vector<KeyPress>& remaining, const std::function<void(const SDL_Event&)>& feed);

  // Right after the toolkit's new frame. Pressing and releasing Alt alone
  // moves the toolkit's keyboard focus to the focused window's menu or title
  // bar; a chord whose press was taken while Alt was held (Alt+Left) never
  // reached the toolkit, which would take its Alt for such a press. Until
  // Alt goes up, the toolkit's pending move is called off after each frame.
  void after_new_frame();

 private:
  struct Held {
    SDL_Event event;
    std::uint32_t serial = 0;  // the tag of a key-down's press, 0 for the others
  };
  std::vector<Held> held_;
  std::vector<Held> waiting_;  // releases for the next batch
  std::uint32_t next_serial_ = 1;
  bool alt_chord_ = false;  // a press taken with Alt held, Alt not yet up
};
