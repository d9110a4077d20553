// Quillora's entry point: choose the language, install the fault hook, then
// try each renderer until one opens the window. The exit code is always 0.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/engine_head_start.h"
#include "app/startup.h"
#include "create_app.h"
#include "platform/fatal_report.h"
#include "platform/memory.h"
#include "platform/window_shell.h"
#include "startup_profile.h"

namespace {

// The engine worker is never joined and may still be inside PDFium (a long
// render, a form that never finishes loading) when the window has closed:
// exit-time destructors, PDFium's own among them, must not run under it. The
// last frame wrote and closed the per-user files, so the process ends here.
[[noreturn]] void end_program() {
  std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  startup_step(StartupStep::MainEntered);
  keep_large_buffers_mapped();
  prepare_platform();
  set_language(choose_language());
  install_fault_hook();

  // The engine loads and opens the files while the window is being made.
  EngineHeadStart head_start = start_engine_ahead(command_line_files(argc, argv));
  const std::vector<RendererKind> renderers = renderer_list(std::getenv("QUILLORA_RENDERER"));
  std::string failure_lines;
  for (std::size_t i = 0; i < renderers.size(); ++i) {
    std::unique_ptr<Renderer> renderer =
        renderers[i] == RendererKind::OpenGL ? make_opengl_renderer() : make_vulkan_renderer();
    const WindowOptions options = main_window_options();
    const std::vector<std::string> files = command_line_files(argc, argv);
    auto open_window = [&] {
      return run_window(*renderer, options,
                        [&head_start, &files](ShellContext& context) { return create_app(context, files, &head_start); });
    };
    Result<void> run = open_window();
    // The same back end by its other way to the device, before the next back end.
    while (!run && renderer->fall_back()) run = open_window();
    if (run) end_program();
    const std::string error = run.error().to_string();
    if (!failure_lines.empty()) failure_lines += "\n";
    failure_lines += fmt::format("{}: {}", renderer->name(), error);
    if (i + 1 < renderers.size()) {
      std::fputs(renderer_retry_line(renderer->name(), error).c_str(), stderr);
      std::fflush(stderr);
    }
  }
  report_fatal_error(window_failure_message(failure_lines));
  end_program();
}
