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

 private:
  struct Held {
    SDL_Event event;
    std::uint32_t serial = 0;  // the tag of a key-down's press, 0 for the others
  };
  std::vector<Held> held_;
  std::vector<Held> waiting_;  // releases for the next batch
  std::uint32_t next_serial_ = 1;
};
