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
#include "support/headless_ui.h"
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
  }
  ~AppFixture() override {
    // Let the worker end before the next test starts another.
    app_->engine.commands.close();
    while (app_->engine.replies.recv_timeout(std::chrono::seconds(30)).value) {
    }
    app_.reset();
    ImGui::DestroyContext();
    set_language(Language::English);
  }

  // One whole frame with this input; returns the frame handle to inspect.
  WindowFrame frame(WindowFrame input = {}) {
    input.textures = &textures_;
    read_frame_keys(*app_, input);  // as the shell does, before the toolkit's frame
    ImGui::NewFrame();
    update_frame(*app_, input);
    ImGui::Render();
    return input;
  }

  std::string pdf(const std::string& name, int pages = 3) {
    return testpdf::write(dir_.file(name), testpdf::numbered_pages(pages));
  }

  // Runs frames until the condition holds (the worker answers meanwhile).
  template <class F>
  bool frames_until(F condition, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      frame();
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Opens a file and waits until its tab is ready.
  DocumentTab& open_ready(const std::string& path) {
    app_->open_document(path);
    EXPECT_TRUE(frames_until([&] { return app_->active() && app_->active()->load_state.is_ready(); }));
    return *app_->active();
  }

  testing_support::TempDir dir_;
  testing_support::ScopedEnv local_, appdata_, display_, wayland_;
  CountingTextures textures_;
  HeadlessUi ui_;  // the window side of the app steps a test calls on their own
  Sender<UpdateMessage> update_sender_;
  Receiver<UpdateCheckRequest> update_receiver_;
  std::unique_ptr<AppState> app_;
};
