#pragma once
// A real AppState for headless tests: a Dear ImGui context, the real engine
// worker, and the per-user folders inside a temporary folder.
#include <imgui.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "support/harness.h"

namespace testing_support {

class ImGuiScope {
 public:
  ImGuiScope() : context_(ImGui::CreateContext()) {}
  ~ImGuiScope() { ImGui::DestroyContext(context_); }

 private:
  ImGuiContext* context_;
};

class AppHarness {
 public:
  // settings: true puts APPDATA under the temporary folder; false leaves no settings folder.
  explicit AppHarness(bool settings = true)
      : appdata("APPDATA", settings ? std::optional(dir.file("roaming")) : std::nullopt),
        xdg("XDG_CONFIG_HOME", std::nullopt),
        home("HOME", settings ? std::optional(dir.file("home")) : std::nullopt),
        local("LOCALAPPDATA", dir.file("local")),
        no_update("QUILLORA_NO_UPDATE", "1") {}

  ~AppHarness() { stop(); }

  AppState& create(std::vector<Path> files = {}) {
    app = AppState::create(CreationContext{[] {}}, std::move(files));
    return *app;
  }

  // Ends the worker and waits for it, so the next test finds the engine free.
  void stop() {
    if (!app) return;
    app->engine.commands.close();
    while (app->engine.replies.recv_timeout(std::chrono::seconds(30)).value) {
    }
    app.reset();
  }

  std::optional<EngineReply> next(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return app->engine.replies.recv_timeout(timeout).value;
  }
  template <class R>
  R expect(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::optional<EngineReply> reply = next(timeout);
    if (!reply || !std::holds_alternative<R>(*reply)) {
      ADD_FAILURE() << (reply ? "unexpected reply kind " + std::to_string(reply->index()) : "no reply");
      return R{};
    }
    return std::get<R>(std::move(*reply));
  }

  std::string settings_file(const std::string& name) const { return dir.file("roaming/Quillora/" + name); }

  TempDir dir;
  ScopedEnv appdata, xdg, home, local;
  ScopedEnv no_update;  // tests never reach the update service unless they start it themselves
  ImGuiScope imgui;
  std::unique_ptr<AppState> app;
};

}  // namespace testing_support
