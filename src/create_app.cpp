#include "create_app.h"

#include "app/app_state.h"
#include "ui/frame.h"
#include "ui/shortcuts.h"
#include "ui/theme.h"

namespace {

// The window shell's application object: the AppState, run by the frame.
class QuilloraApp final : public WindowApp {
 public:
  explicit QuilloraApp(std::unique_ptr<AppState> app) : app_(std::move(app)) {}
  void update(WindowFrame& frame) override { update_frame(*app_, frame); }
  void read_keys(WindowFrame& frame) override { read_frame_keys(*app_, frame); }

 private:
  std::unique_ptr<AppState> app_;
};

}  // namespace

std::unique_ptr<WindowApp> create_app(ShellContext& context, const std::vector<std::string>& files,
                                      EngineHeadStart* head_start) {
  install_light_theme();  // the look is the toolkit's: the application object needs none of it
  return std::make_unique<QuilloraApp>(AppState::create(CreationContext{context.repaint, head_start}, files));
}
