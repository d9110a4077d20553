/*
 * Runs the program as a child process and keeps its window id as the mark of readiness: start()
 * finds the id, settle() waits for the wanted screen, and a failure in either leaves it empty.
 * Pointer input is sent by separate xdotool runs, so a click lands wherever the last move left the
 * pointer.
 */
#include "program_window.h"

#include <signal.h>

#include <cmath>

#include "app/positions.h"

namespace xtest {

std::string ProgramWindow::error() const { return problem_ + "\n" + testing_support::read_file(dir_.file("err")); }

void ProgramWindow::move_to(double x, double y) {
  // Rounds to whole pixels, halves away from zero: 10.5 becomes 11.
  tool({"xdotool", "mousemove", "--window", window_, std::to_string(std::lround(x)), std::to_string(std::lround(y))});
}

void ProgramWindow::click_at(double x, double y) {
  move_to(x, y);
  tool({"xdotool", "click", "1"});
}

nlohmann::json ProgramWindow::close_and_read_position(const std::string& pdf) {
  kill(program_->pid(), SIGTERM);
  // The exit must come before the read, so that whatever the program saves while ending is in the
  // file.
  EXPECT_EQ(program_->wait(kPatience), 0);
  const std::string text = testing_support::read_file(dir_.file("settings") + "/Quillora/posisi.json");
  // With exceptions off, malformed text gives a discarded value, which is_object() rejects below.
  nlohmann::json all = nlohmann::json::parse(text, nullptr, false);
  if (!all.is_object() || !all.contains(position_key(pdf))) {
    ADD_FAILURE() << "no position in: " << text;
    return {};
  }
  return all[position_key(pdf)];
}

bool ProgramWindow::start(const std::vector<std::string>& arguments, const ProgramEnv& extra) {
  if (program_) {
    program_->terminate();
    program_.reset();
  }
  window_.clear();
  problem_.clear();
  ProgramEnv env = program_env(dir_, x_.display());
  for (const auto& [name, value] : extra) env[name] = value;
  std::vector<std::string> argv{QUILLORA_EXECUTABLE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  program_.emplace(argv, env, dir_.file("out"), dir_.file("err"));
  window_ = wait_for_window(x_.display());
  if (window_.empty()) problem_ = "no window appeared";
  return !window_.empty();
}

bool ProgramWindow::settle(const ScreenCheck& check) {
  Screen screen = wait_for(check);
  if (!screen) {
    fail(screen.problem);
    return false;
  }
  first_ = std::move(*screen.shot);
  tool({"xdotool", "windowfocus", "--sync", window_});
  return true;
}

void ProgramWindow::fail(const std::string& problem) {
  // Clearing the id makes ready() false even though the process still runs.
  problem_ = problem;
  window_.clear();
}

}  // namespace xtest
