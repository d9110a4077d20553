/*
 * Checks that removing a press from the list filled by hold() also drops the text it typed, while
 * its key release still goes through, and that release() keeps back the release of a press it has
 * just delivered until the next call.
 */
#include <gtest/gtest.h>

#include "platform/key_filter.h"
#include "platform/window_shell.h"
#include "support/headless_keys.h"

namespace {

struct Fed {
  std::vector<SDL_Event> events;
  // The callback captures this, so the Fed must outlive it.
  std::function<void(const SDL_Event&)> feed() {
    return [this](const SDL_Event& event) { events.push_back(event); };
  }
  // Gives each event as a letter and its key or text: "DX Tx " is X pressed, then "x" typed.
  std::string kinds() const {
    std::string out;
    for (const SDL_Event& e : events) {
      out += e.type == SDL_KEYDOWN ? "D" : e.type == SDL_KEYUP ? "U" : "T";
      out += e.type == SDL_TEXTINPUT ? std::string(e.text.text) : std::string(SDL_GetKeyName(e.key.keysym.sym));
      out += ' ';
    }
    return out;
  }
};

}  // namespace

TEST(KeyFilter, AConsumedPressAndItsTextNeverReachTheToolkit) {
  KeyFilter filter;
  std::vector<KeyPress> presses;
  for (const SDL_Event& e : headless::stroke(SDLK_h)) filter.hold(e, presses);
  for (const SDL_Event& e : headless::stroke(SDLK_x)) filter.hold(e, presses);
  ASSERT_EQ(presses.size(), 2u);
  presses.erase(presses.begin());  // a chord took the H
  Fed fed;
  // The X's release waits for the next batch, so its press is seen in a frame.
  EXPECT_TRUE(filter.release(presses, fed.feed()));
  EXPECT_EQ(fed.kinds(), "UH DX Tx ");
  Fed next;
  // No press is passed in, yet the waiting release of X still comes out.
  EXPECT_FALSE(filter.release({}, next.feed()));
  EXPECT_EQ(next.kinds(), "UX ");
}
