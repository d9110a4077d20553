/*
 * Keeps one password prompt in front and the rest in a queue, with no more than one prompt for a
 * document. A new prompt takes the front, replaces the one for its document or joins the end of
 * the queue. An answer removes the front prompt and brings the next one forward, and prompts whose
 * tab has gone are thrown away on the way.
 */
#include "app/password_answer.h"

#include <algorithm>
#include <utility>

namespace {

// The first waiting prompt whose tab is still open comes forward.
void show_next_prompt(AppState& app) {
  while (!app.password_prompt && !app.waiting_prompts.empty()) {
    PasswordPrompt next = std::move(app.waiting_prompts.front());
    app.waiting_prompts.erase(app.waiting_prompts.begin());
    if (app.find_tab(next.doc) != nullptr) app.password_prompt = std::move(next);
  }
}

}  // namespace

void ask_for_password(AppState& app, PasswordPrompt prompt) {
  // Called for its effect: it drops a front prompt whose tab has gone and moves the queue up.
  // Otherwise the new prompt could queue behind a dead one.
  password_prompt_waiting(app);
  if (!app.password_prompt || app.password_prompt->doc == prompt.doc) {
    app.password_prompt = std::move(prompt);
    return;
  }
  auto same = std::ranges::find(app.waiting_prompts, prompt.doc, &PasswordPrompt::doc);
  if (same != app.waiting_prompts.end())
    *same = std::move(prompt);
  else
    app.waiting_prompts.push_back(std::move(prompt));
}

bool waiting_for_password(const AppState& app, DocId doc) {
  if (app.password_prompt && app.password_prompt->doc == doc) return true;
  return std::ranges::find(app.waiting_prompts, doc, &PasswordPrompt::doc) != app.waiting_prompts.end();
}

bool password_prompt_waiting(AppState& app) {
  if (app.password_prompt && app.find_tab(app.password_prompt->doc) == nullptr) app.password_prompt.reset();
  show_next_prompt(app);
  return app.password_prompt.has_value();
}

void finish_password_prompt(AppState& app, PasswordChoice choice) {
  if (choice == PasswordChoice::None || !app.password_prompt) return;
  PasswordPrompt prompt = std::move(*app.password_prompt);
  app.password_prompt.reset();
  show_next_prompt(app);
  DocumentTab* tab = app.find_tab(prompt.doc);
  if (tab == nullptr) return;
  if (choice == PasswordChoice::Open) {
    app.engine.send_engine_command(cmd::Open{prompt.doc, std::move(prompt.password), std::move(prompt.path)});
  } else {
    // close_tab takes an index, which is the tab's distance from the start of the array: 2 for the
    // third tab.
    app.close_tab(static_cast<std::uint64_t>(tab - app.tabs.data()));
  }
}
