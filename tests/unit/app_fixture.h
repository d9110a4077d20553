#pragma once
// An AppState around a real engine worker, with private settings and local
// folders, and a real ImGui context (fonts built on the CPU, no GPU).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include <imgui.h>

#include "app/app_state.h"
#include "app/replies.h"
#include "platform/fonts.h"
#include "support/harness.h"
#include "support/headless_keys.h"
#include "support/headless_ui.h"
#include "platform/key_filter.h"
#include "ui/item_rects.h"
#include "support/pdf_writer.h"
#include "ui/frame.h"
#include "ui/shortcuts.h"

// Counts the textures it makes; the tests need no GPU.
class CountingTextures : public TextureMaker {
 public:
  Texture create_texture(std::uint32_t width, std::uint32_t height, const std::uint8_t*) override {
    ++made;
    return Texture(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(made)), width, height,
                   [this](ImTextureID) { ++released; });
  }
  int made = 0;
  int released = 0;
};

class AppFixture : public ::testing::Test {
 protected:
  AppFixture()
      : local_("LOCALAPPDATA", dir_.file("local")),
        appdata_("APPDATA", dir_.file("settings")),
        display_("DISPLAY", std::nullopt),
        wayland_("WAYLAND_DISPLAY", std::nullopt) {
    auto engine = start_engine_worker([] {});
    if (!engine) std::abort();
    auto [message_sender, message_receiver] = make_channel<UpdateMessage>();
    auto [request_sender, request_receiver] = make_channel<UpdateCheckRequest>();
    update_sender_ = std::move(message_sender);
    update_receiver_ = std::move(request_receiver);
    app_ = std::make_unique<AppState>(std::move(*engine), std::move(message_receiver), std::move(request_sender));
    ui_.textures = &textures_;
    set_language(Language::English);
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().DisplaySize = ImVec2(1180, 760);
    build_fonts(1.0f);
    headless::install_key_map();
    record_item_rects(true);
  }
  ~AppFixture() override {
    // Let the worker end before the next test starts another.
    app_->engine.commands.close();
    while (app_->engine.replies.recv_timeout(std::chrono::seconds(30)).value) {
    }
    app_.reset();
    record_item_rects(false);
    ImGui::DestroyContext();
    set_language(Language::English);
  }

  // One whole frame with this input; returns the frame handle to inspect.
  // Key events go the shell's way: the shortcuts take their presses, the
  // toolkit gets the rest.
  WindowFrame frame(WindowFrame input = {}, const std::vector<SDL_Event>& keys = {}) {
    input.textures = &textures_;
    for (const SDL_Event& key : keys) key_filter_.hold(key, input.key_presses);
    read_frame_keys(*app_, input);
    key_filter_.release(input.key_presses, headless::feed);
    ImGui::NewFrame();
    key_filter_.after_new_frame();
    update_frame(*app_, input);
    ImGui::Render();
    return input;
  }
  // Keys typed in one frame, then a frame for the releases.
  WindowFrame type(const std::vector<SDL_Event>& keys) {
    WindowFrame typed = frame({}, keys);
    frame();
    return typed;
  }

  // A primary click in the middle of a widget the last frame laid out; false
  // when there was none of that name. Returns after the release's frame.
  bool click(const std::string& name) {
    return headless::click_item(name, [this] { frame(); });
  }


  std::string pdf(const std::string& name, int pages = 3) {
    return testpdf::write(dir_.file(name), testpdf::numbered_pages(pages));
  }

  // Runs frames until the condition holds (the worker answers meanwhile).
  template <class F>
  bool frames_until(F condition, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    return testing_support::poll_until(
        [&] {
          frame();
          return condition();
        },
        timeout);
  }

  // Opens a file and waits until its tab is ready.
  DocumentTab& open_ready(const std::string& path) {
    app_->open_document(path);
    EXPECT_TRUE(frames_until([&] { return app_->active() && app_->active()->load_state.is_ready(); }));
    return *app_->active();
  }

  KeyFilter key_filter_;
  testing_support::TempDir dir_;
  testing_support::ScopedEnv local_, appdata_, display_, wayland_;
  CountingTextures textures_;
  HeadlessUi ui_;  // the window side of the app steps a test calls on their own
  Sender<UpdateMessage> update_sender_;
  Receiver<UpdateCheckRequest> update_receiver_;
  std::unique_ptr<AppState> app_;
};
