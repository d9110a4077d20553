#include "app/password_answer.h"

#include <utility>

bool password_prompt_waiting(AppState& app) {
  if (app.password_prompt && app.find_tab(app.password_prompt->doc) == nullptr) app.password_prompt.reset();
  return app.password_prompt.has_value();
}

void finish_password_prompt(AppState& app, PasswordChoice choice) {
  if (choice == PasswordChoice::None || !app.password_prompt) return;
  PasswordPrompt prompt = std::move(*app.password_prompt);
  app.password_prompt.reset();
  DocumentTab* tab = app.find_tab(prompt.doc);
  if (tab == nullptr) return;
  if (choice == PasswordChoice::Open) {
    app.engine.send_engine_command(cmd::Open{prompt.doc, std::move(prompt.password), std::move(prompt.path)});
  } else {
    app.close_tab(static_cast<std::uint64_t>(tab - app.tabs.data()));
  }
}
