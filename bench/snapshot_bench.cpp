// Frame time while a full-page area snapshot at 200 dpi is copied: headless
// frames of update_frame around the real engine worker and the real X
// clipboard (run it with a display, e.g. under xvfb-run). Prints the longest
// frame from the copy request to the status line reporting the copy, the
// time until the clipboard held the image, and for comparison what encoding
// that image as PNG costs when done inside one frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <imgui.h>

#include "app/app_state.h"
#include "app/snapshot.h"
#include "platform/fonts.h"
#include "platform/image_clipboard.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "ui/frame.h"

namespace {

using Clock = std::chrono::steady_clock;

class NoTextures : public TextureMaker {
 public:
  Texture create_texture(std::uint32_t width, std::uint32_t height, const std::uint8_t*) override {
    return Texture(reinterpret_cast<ImTextureID>(std::uintptr_t{1}), width, height, [](ImTextureID) {});
  }
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  if (argc == 3 && std::string(argv[1]) == "--runs") runs = std::max(1, std::atoi(argv[2]));
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "snapshot_bench needs an X display (try xvfb-run -a)\n");
    return 2;
  }
  testing_support::TempDir dir;
  testing_support::ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  testing_support::ScopedEnv appdata("APPDATA", dir.file("settings"));
  // An A4 page full of text, so the PNG is not trivially small.
  testpdf::Document document;
  testpdf::Page page;
  page.width = 595;
  page.height = 842;
  for (int line = 0; line < 60; ++line)
    page.content += testpdf::text_at(40, 800 - 13 * line, 11,
                                     "Line " + std::to_string(line) + " of a page of text that is copied as an image.");
  document.pages.push_back(page);
  const std::string pdf = testpdf::write(dir.file("a4.pdf"), document);

  auto engine = start_engine_worker([] {});
  if (!engine) return 3;
  auto [message_sender, message_receiver] = make_channel<UpdateMessage>();
  auto [request_sender, request_receiver] = make_channel<UpdateCheckRequest>();
  AppState app(std::move(*engine), std::move(message_receiver), std::move(request_sender));
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().DisplaySize = ImVec2(1180, 760);
  build_fonts(1.0f);
  NoTextures textures;

  auto one_frame = [&] {
    WindowFrame input;
    input.textures = &textures;
    const auto start = Clock::now();
    ImGui::NewFrame();
    update_frame(app, input);
    ImGui::Render();
    return Clock::now() - start;
  };

  app.open_document(pdf);
  while (!(app.active() && app.active()->load_state.is_ready())) {
    one_frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  app.tool = Tool::Snapshot;
  for (int i = 0; i < 20; ++i) one_frame();

  std::vector<double> worst, idle, until_copied;
  std::uint32_t width = 0, height = 0;
  for (int run = 0; run < runs; ++run) {
    std::vector<double> before;
    for (int i = 0; i < 30; ++i) before.push_back(ms(one_frame()));
    idle.push_back(median(before));

    DocumentTab& tab = *app.active();
    tab.snapshot = SnapshotArea{};
    tab.snapshot.state = SnapshotState::Present;
    tab.snapshot.rect = {0, 0, 1, 1};
    app.status_text.clear();
    const auto requested = Clock::now();
    copy_snapshot_area(tab, app.engine);
    double longest = 0;
    while (app.status_text.find("Area copied") == std::string::npos) {
      longest = std::max(longest, ms(one_frame()));
      if (app.status_text.find("Could not copy") != std::string::npos) {
        std::fprintf(stderr, "%s\n", app.status_text.c_str());
        return 4;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    until_copied.push_back(ms(Clock::now() - requested));
    worst.push_back(longest);
    std::sscanf(app.status_text.c_str(), "Area copied as an image (%u", &width);
    const std::size_t times = app.status_text.find("× ");
    if (times != std::string::npos) std::sscanf(app.status_text.c_str() + times + 3, "%u", &height);
  }

  // What one frame cost when the reply handler encoded on this thread.
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 255);
  for (std::size_t i = 0; i < pixels.size(); i += 37) pixels[i] = static_cast<std::uint8_t>(i);
  std::vector<double> encode;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    std::vector<std::uint8_t> png = encode_png(width, height, pixels.data());
    encode.push_back(ms(Clock::now() - start));
  }

  std::printf("full-page snapshot at 200 dpi: %u x %u px, medians over %d runs\n", width, height, runs);
  std::printf("  frame time, idle:                        %8.2f ms\n", median(idle));
  std::printf("  longest frame while the copy runs:       %8.2f ms\n", median(worst));
  std::printf("  request to image on the clipboard:       %8.2f ms\n", median(until_copied));
  std::printf("  PNG encoding alone (formerly in a frame): %8.2f ms\n", median(encode));
  ImGui::DestroyContext();
  return 0;
}
