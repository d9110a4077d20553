// Pressing and releasing Alt alone moves the toolkit's keyboard focus to the
// focused window's title or menu bar; a shortcut that used Alt must not.
// A real toolkit context and worker; the keys go the window shell's way.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "app_fixture.h"

using headless::key_event;

TEST_F(AppFixture, ReleasingAltAfterAnAltChordLeavesTheKeyboardFocusWhereItWas) {
  ImGuiIO& io = ImGui::GetIO();
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // as the window shell runs the toolkit
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  open_ready(pdf("alt.pdf"));
  // Document properties: a focused window with a title bar to move to.
  app_->properties_open = true;
  for (int i = 0; i < 3; ++i) frame();
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  ASSERT_NE(g.NavWindow, nullptr);
  ASSERT_EQ(g.NavLayer, ImGuiNavLayer_Main);

  const SDL_Event alt_down = key_event(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT);
  const SDL_Event alt_up = key_event(SDL_KEYUP, SDLK_LALT, KMOD_NONE);
  const auto with_alt = [](SDL_Keycode key) {
    return std::vector<SDL_Event>{key_event(SDL_KEYDOWN, key, KMOD_LALT), key_event(SDL_KEYUP, key, KMOD_LALT)};
  };
  struct Case {
    const char* what;
    std::vector<std::vector<SDL_Event>> batches;  // one frame each
  };
  const std::vector<Case> chords = {
      {"Alt, then Left, then Alt released", {{alt_down}, with_alt(SDLK_LEFT), {alt_up}}},
      {"Alt, then Right, then Alt released", {{alt_down}, with_alt(SDLK_RIGHT), {alt_up}}},
      {"Alt and Left in one frame", {{alt_down, with_alt(SDLK_LEFT)[0]}, {with_alt(SDLK_LEFT)[1], alt_up}}},
  };
  for (const Case& chord : chords) {
    for (const std::vector<SDL_Event>& batch : chord.batches) frame({}, batch);
    frame();
    frame();
    EXPECT_EQ(g.NavLayer, ImGuiNavLayer_Main) << chord.what;
  }
  // Alt alone still does what the toolkit does with it.
  frame({}, {alt_down});
  frame({}, {alt_up});
  frame();
  EXPECT_EQ(g.NavLayer, ImGuiNavLayer_Menu);
}
