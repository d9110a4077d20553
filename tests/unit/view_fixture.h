#pragma once
// A headless document view: a Dear ImGui context without a window, a tab
// with the given page sizes, and the real command channel whose far end the
// test reads to see exactly what the view sent to the worker.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_state.h"
#include "pdf/engine_client.h"
#include "platform/fonts.h"
#include "ui/page_layout.h"

class ViewFixture : public ::testing::Test {
 protected:
  ViewFixture() : link_(make_engine_link([] {})), tab_("/tmp/view.pdf", "view.pdf", 7) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    build_fonts(1.0f);
    tab_.load_state = LoadState::ready();
  }
  ~ViewFixture() override { ImGui::DestroyContext(); }

  void pages(std::size_t count, PageSize size) { tab_.page_sizes.assign(count, size); }

  // `count` pages of 600 x 800 points at zoom 0.75, one screen point per PDF
  // point, in an 800 x 900 display that shows the whole of a page: the
  // page's top-left corner lies at (100, 14).
  void one_point_per_pdf_point(std::size_t count, std::optional<PageLayout> layout = std::nullopt) {
    pages(count, PageSize{600, 800});
    tab_.fit = FitMode::Zoom;
    tab_.zoom = 0.75f;
    if (layout) tab_.layout = *layout;
    ImGui::GetIO().DisplaySize = ImVec2(800, 900);
  }
  // The screen point of a PDF point of such a page.
  static ImVec2 at(float x, float y) { return ImVec2(100 + x, 14 + (800 - y)); }

  // One frame: the view fills a padding-free window of the display's size.
  std::optional<PageAction> frame(Tool tool = Tool::Hand) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::PopStyleVar();
    cursor_.reset();
    DocumentViewOutcome outcome = show_document_view(tab_, tool, cursor_);
    // What the pages need goes to the worker as the app sends it.
    request_page_data(tab_, link_.first, outcome.needs);
    std::optional<PageAction> action = std::move(outcome.action);
    ImGui::End();
    ImGui::Render();
    // Wheel and clicks are one-frame events.
    ImGui::GetIO().MouseWheel = 0;
    return action;
  }

  // Every command sent since the last call, in order.
  std::vector<EngineCommand> sent() {
    std::vector<EngineCommand> commands;
    while (std::optional<EngineCommand> command = link_.second.commands.try_recv().value)
      commands.push_back(std::move(*command));
    return commands;
  }
  template <class C>
  std::vector<C> sent_of() {
    std::vector<C> of;
    for (EngineCommand& command : sent())
      if (auto* c = std::get_if<C>(&command)) of.push_back(*c);
    return of;
  }

  ImGuiWindow* view_window() {
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
      if (std::string(window->Name).find("/document_view_") != std::string::npos) return window;
    return nullptr;
  }
  float scroll_y() { return view_window() ? view_window()->Scroll.y : -1; }

  std::pair<EngineClient, EngineWorkerStart> link_;
  DocumentTab tab_;
  std::optional<PointerShape> cursor_;
};
