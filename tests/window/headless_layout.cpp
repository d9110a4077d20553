/*
 * Builds a throwaway ImGui context and an app state by hand, plays the clicks through the same
 * update that draws the frames, and reads the named item's rectangle before the context is
 * destroyed.
 */
#include "headless_layout.h"

#include "app/app_state.h"
#include "pdf/engine_client.h"
#include "platform/fonts.h"
#include "platform/window_shell.h"
#include "support/headless_keys.h"
#include "text.h"
#include "ui/frame.h"
#include "ui/item_rects.h"
#include "ui/theme.h"

std::optional<ImVec2> headless_item_centre(const std::vector<std::string>& clicks, const std::string& name,
                                           std::size_t pages) {
  const WindowOptions window = main_window_options();
  ImGui::CreateContext();
  // With no ini file, window positions from earlier runs can't shift the layout.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(window.width), static_cast<float>(window.height));
  install_light_theme();
  build_fonts(1.0f);
  set_language(Language::English);
  record_item_rects(true);
  std::optional<ImVec2> centre;
  {
    // The worker's end of the link is never served: no reply comes.
    auto link = make_engine_link([] {});
    auto [messages, message_inbox] = make_channel<UpdateMessage>();
    auto [requests, request_inbox] = make_channel<UpdateCheckRequest>();
    AppState app(std::move(link.first), std::move(message_inbox), std::move(requests));
    if (pages > 0) {
      DocumentTab& tab = app.tabs.emplace_back("/tmp/layout.pdf", "layout.pdf", 1);
      // No engine reply will fill these in, so page sizes and the ready state are set here.
      tab.page_sizes.assign(pages, PageSize{612, 792});
      tab.load_state = LoadState::ready();
    }
    auto frame = [&] {
      WindowFrame input;
      ImGui::NewFrame();
      update_frame(app, input);
      ImGui::Render();
    };
    // ImGui fits auto-sized windows from the frame before, so one frame may not give final
    // positions.
    frame();
    frame();
    bool found = true;
    // After a failed click `&&` skips the rest, and the result stays empty.
    for (const std::string& click : clicks) found = found && headless::click_item(click, frame);
    if (found) {
      if (const std::optional<ItemRect> rect = item_rect(name)) centre = rect->centre();
    }
  }
  record_item_rects(false);
  ImGui::DestroyContext();
  return centre;
}
