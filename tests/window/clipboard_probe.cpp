// Applies a Snapshot reply of the given size, as the window would, prints the
// status line and then keeps the clipboard until it is told to end. With
// "text <words>" it opens the real window instead and applies a PageText
// reply there, so the shell copies the text at the end of the frame.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "app/image_copies.h"
#include "app/replies.h"
#include "platform/renderer.h"
#include "ui/frame_context.h"

namespace {

class PageTextApp final : public WindowApp {
 public:
  PageTextApp(AppState& app, std::string text) : app_(app), text_(std::move(text)) {}
  void update(WindowFrame& frame) override {
    if (done_) return;
    done_ = true;
    FrameContext ui(frame);
    apply_engine_reply(app_, ui, reply::PageText{text_, 1, 0});
    std::printf("%s\n", app_.status_text.c_str());
    std::fflush(stdout);
  }

 private:
  AppState& app_;
  std::string text_;
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (std::string(argv[1]) == "text") {
    auto engine = start_engine_worker([] {});
    if (!engine) return 3;
    auto [message_sender, message_receiver] = make_channel<UpdateMessage>();
    auto [request_sender, request_receiver] = make_channel<UpdateCheckRequest>();
    AppState app(std::move(*engine), std::move(message_receiver), std::move(request_sender));
    std::unique_ptr<Renderer> renderer = make_opengl_renderer();
    Result<void> run = run_window(*renderer, main_window_options(), [&](ShellContext&) {
      return std::make_unique<PageTextApp>(app, argv[2]);
    });
    return run ? 0 : 4;
  }
  const auto width = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const auto height = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  auto engine = start_engine_worker([] {});
  if (!engine) return 3;
  auto [message_sender, message_receiver] = make_channel<UpdateMessage>();
  auto [request_sender, request_receiver] = make_channel<UpdateCheckRequest>();
  AppState app(std::move(*engine), std::move(message_receiver), std::move(request_sender));

  // Noise, so that a large image stays large as a PNG.
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : image.bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  WindowFrame frame;
  FrameContext ui(frame);
  apply_engine_reply(app, ui, reply::Snapshot{std::move(image), 0});
  // The clipboard's thread answers once the image is encoded and owned.
  if (std::optional<ClipboardImageOutcome> outcome = app.image_copies.next_finished(std::chrono::seconds(60)))
    apply_image_copy(app, *outcome);
  std::printf("%s\n", app.status_text.c_str());
  std::fflush(stdout);
  for (;;) pause();
}
