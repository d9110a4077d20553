// Several running copies of the program on one per-user folder: each keeps
// the reading positions and recent files of the others when it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/positions.h"
#include "app/recent_files.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "x_session.h"

using testing_support::read_file;
using testing_support::TempDir;

namespace {

struct Copy {
  std::unique_ptr<xtest::Child> child;
  std::string window;
  std::string err;  // its standard error's file
};

// Starts a copy with these arguments; with a folder, it starts there (for a
// relative path on its command line).
Copy start_copy(const TempDir& dir, const xtest::ProgramEnv& env, const std::string& name,
                const std::vector<std::string>& files, const std::optional<std::string>& folder = std::nullopt) {
  std::vector<std::string> argv;
  if (folder) argv = {"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", *folder};
  argv.push_back(QUILLORA_EXECUTABLE);
  argv.insert(argv.end(), files.begin(), files.end());
  Copy copy;
  copy.err = dir.file("err-" + name);
  copy.child = std::make_unique<xtest::Child>(argv, env, dir.file("out-" + name), copy.err);
  return copy;
}

// The records of posisi.json as it stands (none while it is missing).
std::optional<PositionsText> positions_file(const TempDir& dir) {
  const std::string path = dir.file("settings/Quillora/posisi.json");
  if (!std::filesystem::exists(path)) return std::nullopt;
  return parse_positions(read_file(path));
}

// Waits until the file holds a record for each document (at that page, when
// given). An idle window draws no frames, and a due save waits for the next
// frame: each look first gives every window a key press that changes
// nothing (Shift alone), so its frames run.
bool file_remembers(const std::string& display, const std::vector<std::string>& windows, const TempDir& dir,
                    const std::vector<std::pair<std::string, std::optional<int>>>& documents) {
  return xtest::poll_until([&] {
    for (const std::string& window : windows)
      xtest::run_tool({"xdotool", "key", "--window", window, "shift"}, display, std::chrono::seconds(20));
    const std::optional<PositionsText> file = positions_file(dir);
    if (!file) return false;
    for (const auto& [path, page] : documents) {
      auto it = file->entries.find(position_key(path));
      if (it == file->entries.end() || (page && it->second.page != *page)) return false;
    }
    return true;
  });
}

}  // namespace

// Each copy goes to the end of its document and quits, the first-started
// first or last: both positions, and both documents in the recent files,
// survive. A copy's record is replaced only by a newer one, so the other
// copy's older view of the same file (its first page, read at its start)
// never comes back.
class TwoCopies : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(ExitOrder, TwoCopies, ::testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "FirstStartedQuitsFirst" : "SecondStartedQuitsFirst");
                         });

TEST_P(TwoCopies, KeepEachOthersPositionsAndRecentFiles) {
  xtest::XServer x;
  TempDir dir;
  const xtest::ProgramEnv env = xtest::program_env(dir, x.display());
  std::filesystem::create_directories(dir.file("one"));
  const std::string long_pdf = testpdf::write(dir.file("one/long.pdf"), testpdf::numbered_pages(6));
  const std::string other_pdf = testpdf::write(dir.file("other.pdf"), testpdf::numbered_pages(4));

  // The first names its file relative to the folder it starts in.
  Copy first = start_copy(dir, env, "first", {"--", "long.pdf"}, dir.file("one"));
  Copy second = start_copy(dir, env, "second", {other_pdf});
  for (Copy* copy : {&first, &second}) {
    copy->window = xtest::wait_for_window_of(x.display(), copy->child->pid());
    ASSERT_FALSE(copy->window.empty()) << read_file(copy->err);
  }
  // Each has remembered its document on its first save.
  ASSERT_TRUE(file_remembers(x.display(), {first.window, second.window}, dir,
                             {{long_pdf, std::nullopt}, {other_pdf, std::nullopt}}))
      << read_file(dir.file("settings/Quillora/posisi.json"));

  struct Step {
    Copy* copy;
    std::string pdf;
    int last_page;
  };
  const Step first_step{&first, long_pdf, 5}, second_step{&second, other_pdf, 3};
  const std::vector<Step> steps = GetParam() ? std::vector<Step>{first_step, second_step}
                                             : std::vector<Step>{second_step, first_step};
  for (const Step& step : steps) {
    xtest::run_tool({"xdotool", "key", "--window", step.copy->window, "End"}, x.display(), std::chrono::seconds(20));
    // Saved once the view has changed, within ten seconds of the last save.
    ASSERT_TRUE(file_remembers(x.display(), {step.copy->window}, dir, {{step.pdf, step.last_page}}))
        << read_file(dir.file("settings/Quillora/posisi.json"));
    ASSERT_TRUE(xtest::request_close(x.display(), step.copy->window));
    EXPECT_EQ(step.copy->child->wait(xtest::kPatience), 0) << read_file(step.copy->err);
  }

  const std::optional<PositionsText> file = positions_file(dir);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->left_out, 0u);
  ASSERT_TRUE(file->entries.contains(position_key(long_pdf)));
  ASSERT_TRUE(file->entries.contains(position_key(other_pdf)));
  EXPECT_EQ(file->entries.at(position_key(long_pdf)).page, 5);
  EXPECT_EQ(file->entries.at(position_key(other_pdf)).page, 3);

  // The relative name was stored whole.
  const std::vector<Path> recent = load_recent_files(dir.file("settings/Quillora/terakhir.json"));
  EXPECT_EQ(recent.size(), 2u);
  EXPECT_NE(std::find(recent.begin(), recent.end(), long_pdf), recent.end()) << testing::PrintToString(recent);
  EXPECT_NE(std::find(recent.begin(), recent.end(), other_pdf), recent.end()) << testing::PrintToString(recent);
}

// Eight copies quit at once, each with a document it remembers only as it
// quits (a tab it never looked at): the file is one valid object holding
// every copy's records.
TEST(Copies, EightQuittingTogetherKeepEveryPosition) {
  constexpr int kCopies = 8;
  xtest::XServer x;
  TempDir dir;
  const xtest::ProgramEnv env = xtest::program_env(dir, x.display());
  std::vector<std::string> looked_at, unseen;
  std::vector<Copy> copies;
  for (int i = 0; i < kCopies; ++i) {
    unseen.push_back(testpdf::write(dir.file("unseen" + std::to_string(i) + ".pdf"), testpdf::numbered_pages(2)));
    looked_at.push_back(testpdf::write(dir.file("seen" + std::to_string(i) + ".pdf"), testpdf::numbered_pages(3)));
    // The last file named is the active tab.
    copies.push_back(start_copy(dir, env, std::to_string(i), {unseen.back(), looked_at.back()}));
  }
  for (Copy& copy : copies) {
    copy.window = xtest::wait_for_window_of(x.display(), copy.child->pid());
    ASSERT_FALSE(copy.window.empty()) << read_file(copy.err);
  }
  std::vector<std::pair<std::string, std::optional<int>>> active;
  for (const std::string& pdf : looked_at) active.emplace_back(pdf, std::nullopt);
  std::vector<std::string> windows;
  for (const Copy& copy : copies) windows.push_back(copy.window);
  ASSERT_TRUE(file_remembers(x.display(), windows, dir, active))
      << read_file(dir.file("settings/Quillora/posisi.json"));

  for (Copy& copy : copies) ASSERT_TRUE(xtest::request_close(x.display(), copy.window));
  for (Copy& copy : copies) EXPECT_EQ(copy.child->wait(xtest::kPatience), 0) << read_file(copy.err);

  const std::string text = read_file(dir.file("settings/Quillora/posisi.json"));
  const nlohmann::json all = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(all.is_object()) << text;
  EXPECT_EQ(all.size(), 2u * kCopies) << text;
  for (const std::vector<std::string>* list : {&looked_at, &unseen})
    for (const std::string& pdf : *list) EXPECT_TRUE(all.contains(position_key(pdf))) << pdf;
  EXPECT_EQ(load_recent_files(dir.file("settings/Quillora/terakhir.json")).size(), 10u);
}
