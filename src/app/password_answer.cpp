#include "app/password_answer.h"

#include <utility>

void finish_password_prompt(AppState& app, PasswordChoice choice) {
  if (choice == PasswordChoice::None || !app.password_prompt) return;
  PasswordPrompt prompt = std::move(*app.password_prompt);
  app.password_prompt.reset();
  if (choice == PasswordChoice::Open) {
    app.engine.send_engine_command(cmd::Open{prompt.doc, std::move(prompt.password), std::move(prompt.path)});
    return;
  }
  for (std::uint64_t i = 0; i < app.tabs.size(); ++i) {
    if (app.tabs[i].doc_id == prompt.doc) {
      app.close_tab(i);
      return;
    }
  }
}
