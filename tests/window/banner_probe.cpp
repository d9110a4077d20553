// The program's window with its update thread asking a loopback HTTPS
// server instead of the built-in hosts, so a test can see the update banner
// drawn. Usage: banner_probe <host:port> <ca file>. Runs until its window closes.
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "app/app_state.h"
#include "platform/renderer.h"
#include "platform/window_shell.h"
#include "ui/frame.h"
#include "ui/theme.h"
#include "updater/update_thread.h"

namespace {

class ProbeApp final : public WindowApp {
 public:
  explicit ProbeApp(std::unique_ptr<AppState> app) : app_(std::move(app)) {}
  void update(WindowFrame& frame) override { update_frame(*app_, frame); }

 private:
  std::unique_ptr<AppState> app_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const UpdaterConfig config{argv[1], argv[1], argv[2]};
  prepare_platform();
  std::unique_ptr<Renderer> renderer = make_opengl_renderer();
  Result<void> run = run_window(*renderer, main_window_options(), [&](ShellContext& context) {
    install_light_theme();
    // Built without its own thread (QUILLORA_NO_UPDATE); this one asks the server.
    std::unique_ptr<AppState> app = AppState::create(CreationContext{context.repaint}, {});
    auto [message_sender, message_receiver] = make_channel<UpdateMessage>();
    auto [request_sender, request_receiver] = make_channel<UpdateCheckRequest>();
    app->update_messages = std::move(message_receiver);
    app->update_requests = std::move(request_sender);
    std::thread(run_update_thread, std::move(message_sender), std::move(request_receiver), context.repaint, false,
                config)
        .detach();
    return std::make_unique<ProbeApp>(std::move(app));
  });
  // As the program does: the workers are never joined, so no exit-time
  // destructor may run under them.
  std::fflush(nullptr);
  ::_exit(run ? 0 : 1);
}
