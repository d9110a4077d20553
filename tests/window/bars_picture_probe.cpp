// Draws one picture of the bars with the program's OpenGL renderer into an
// off-screen framebuffer and writes it as a PNG:
//   bars_picture_probe icons|toolbar|status <scale> <out.png>
// The picture tests compare its output with the committed references; run it
// by hand (under any X display) to make a new reference after a deliberate change.
#include <SDL.h>
#define GL_GLEXT_PROTOTYPES
#include <SDL_opengl.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/bar_states.h"
#include "platform/fonts.h"
#include "platform/renderer.h"
#include "ui/icons.h"
#include "ui/panels.h"
#include "ui/status_bar.h"
#include "ui/theme.h"
#include "ui/toolbar.h"

namespace {

struct Scene {
  ImVec2 size;  // in points
};

// Fixed state for the toolbar and status pictures. Changing a value here can change what they show
// and so call for new references. current_hit is an index into search_hits: 1 picks the entry with
// 4, the same number as current_page.
DocumentTab ready_tab() {
  DocumentTab tab("/tmp/guide.pdf", "guide.pdf", 1);
  tab.load_state = LoadState::ready();
  tab.page_sizes.assign(12, PageSize{612, 792});
  tab.current_page = 4;
  tab.back_stack = {1};
  tab.zoom = 1.25f;
  tab.fit = FitMode::Width;
  tab.layout = PageLayout::Continuous;
  tab.search_text = "fox";
  tab.search_results_query = "fox";
  tab.search_hits = {SearchHit{{}, 0}, SearchHit{{}, 4}, SearchHit{{}, 7}};
  tab.current_hit = 1;
  return tab;
}

void draw_icons() {
  // Every picture enabled, then every one disabled, 14 to a row.
  for (int disabled = 0; disabled < 2; ++disabled) {
    for (int i = 0; i < kIconCount; ++i) {
      // Leaving out SameLine starts a new row: button 13 ends the first and 14 begins the second.
      // The disabled pass starts again at 0, so it gets a row of its own.
      if (i % 14 != 0) ImGui::SameLine(0, 2);
      // The labels are empty, so the pushed number has to tell the buttons apart: icon 5 is 5 when
      // enabled and 105 when disabled. This holds while kIconCount is at most 100.
      ImGui::PushID(disabled * 100 + i);
      // The cast relies on the ids running from 0 without gaps. Inserting an id moves the later
      // pictures and changes which icons 5 and 24 are.
      paint_icon_button(static_cast<IconId>(i), "", disabled == 0, i == 5 || i == 24);
      ImGui::PopID();
    }
  }
}

}  // namespace

// Each stage has its own exit code: 2 for wrong usage, 3 for SDL or the window, 4 for the
// renderer, 5 for the framebuffer, 6 for writing the PNG.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s icons|toolbar|status <scale> <out.png>\n", argv[0]);
    return 2;
  }
  const std::string scene = argv[1];
  const float scale = std::strtof(argv[2], nullptr);
  // The picture test requires the same size as the reference, so a new size here needs new
  // references. The toolbar at scale 2 becomes 2000 by 64 pixels.
  const ImVec2 points = scene == "icons" ? ImVec2(396, 140) : scene == "toolbar" ? ImVec2(1000, 32) : ImVec2(900, 30);
  const int width = static_cast<int>(points.x * scale), height = static_cast<int>(points.y * scale);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 3;
  // Made before the window, whose creation flags come from it.
  std::unique_ptr<Renderer> renderer = make_opengl_renderer();
  SDL_Window* window = SDL_CreateWindow("probe", 0, 0, width, height, renderer->window_flags() | SDL_WINDOW_HIDDEN);
  if (window == nullptr) return 3;
  ImGui::CreateContext();
  // Without an ini file, no window layout saved by an earlier run can alter the picture.
  ImGui::GetIO().IniFilename = nullptr;
  install_light_theme();
  build_fonts(scale);
  // The OpenGL calls below need a current context, and nothing else here sets one up, so this has
  // to succeed first.
  if (!renderer->init(window)) return 4;

  // The renderer draws into whatever framebuffer is bound: this one.
  GLuint framebuffer = 0, colour = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return 5;

  // The toolbar state wants an engine, but no worker is started for it and the callback does
  // nothing.
  auto [engine, worker_end] = make_engine_link([] {});
  std::vector<DocumentTab> tabs;
  tabs.push_back(ready_tab());
  // Settled layout after a few frames; the pointer stays outside.
  for (int frame = 0; frame < 4; ++frame) {
    renderer->new_frame();
    ImGuiIO& io = ImGui::GetIO();
    // Set after the renderer's new_frame and before ImGui::NewFrame, so that these values are the
    // ones ImGui reads. The layout is in points, and the framebuffer scale turns it into pixels.
    io.DisplaySize = points;
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    ImGui::NewFrame();
    std::vector<UiAction> actions;
    if (scene == "icons") {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(points);
      ImGui::Begin("##icons", nullptr, ImGuiWindowFlags_NoDecoration);
      draw_icons();
      ImGui::End();
    } else if (scene == "toolbar") {
      ToolbarState state{actions, engine, tabs};
      state.has_tab = state.ready = true;
      state.tool = Tool::SelectText;
      state.side_panel_open = true;
      begin_panel("##toolbar", true, PanelStyle{ImVec2(6, 3), IM_COL32(244, 246, 248, 255), IM_COL32(208, 215, 222, 255)});
      toolbar_row(state);
      end_panel();
    } else {
      begin_panel("##status_bar", false, PanelStyle{ImVec2(8, 2), IM_COL32(244, 246, 248, 255), IM_COL32(208, 215, 222, 255)});
      status_bar_row(tabs, 0, "Opened at page 5.", actions, false);
      end_panel();
    }
    ImGui::Render();
    // Bound again in each frame, so the drawing lands here even if another framebuffer was bound
    // in the meantime.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    renderer->render(ImGui::GetDrawData());
  }

  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // Rows without padding, as the copy below assumes. Four-byte pixels would fit the default
  // alignment of 4 too; a three-byte format would not.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL's rows run bottom up.
  std::vector<unsigned char> flipped(pixels.size());
  // With 32 rows, row 0 of the PNG comes from row 31 of the read pixels.
  for (int y = 0; y < height; ++y)
    std::copy_n(&pixels[static_cast<std::size_t>(height - 1 - y) * width * 4], width * 4,
                &flipped[static_cast<std::size_t>(y) * width * 4]);
  const int written = stbi_write_png(argv[3], width, height, 4, flipped.data(), width * 4);
  // Taken down in the reverse order of the setup: the tabs go while the renderer still exists, and
  // the renderer while the ImGui context and the window do.
  tabs.clear();
  renderer->shutdown();
  ImGui::DestroyContext();
  SDL_DestroyWindow(window);
  SDL_Quit();
  return written != 0 ? 0 : 6;
}
