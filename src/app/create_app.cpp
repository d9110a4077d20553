/*
 * Gives the window shell an app that draws the start page over the viewport's whole work area on
 * every update.
 */
#include "app/create_app.h"

#include <imgui.h>

#include "ui/central_panel.h"

namespace {

// Shows the start page until the application object takes over.
class StartPageApp final : public WindowApp {
 public:
  void update(WindowFrame& frame) override {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(217, 221, 226, 255));
    ImGui::Begin("##central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus);
    show_start_page({});
    ImGui::End();
    ImGui::PopStyleColor();
    // The empty title doubles as the "not sent yet" mark: the first update fills it and sends it
    // to the window, and later updates skip both steps.
    if (title_.empty()) {
      title_ = "Quillora";
      frame.send(viewport::Title{title_});
    }
  }

 private:
  std::string title_;
};

}  // namespace

std::unique_ptr<WindowApp> create_app(CreationContext&, const std::vector<std::string>&) {
  return std::make_unique<StartPageApp>();
}
