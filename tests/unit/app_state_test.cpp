/*
 * Checks the values an AppState starts with, how opening files fills the tabs and the recent list,
 * and what reaches the disk with and without a settings folder. Files put into the harness's
 * folder before create are read at the start, and stop ends a run so that another can begin on the
 * same folder. Opening a file adds its tab at once in the loading state, and the engine's answer
 * follows as a reply, which the tests wait for separately.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/recent_files.h"
#include "platform/folders.h"
#include "support/app_harness.h"
#include "support/pdf_writer.h"

using namespace testing_support;

TEST(AppState, FreshStateAndANewTab) {
  AppHarness h;
  AppState& app = h.create();
  EXPECT_TRUE(app.tabs.empty());
  EXPECT_EQ(app.active_tab, 0u);
  // active_tab is 0 even without tabs, so the index alone does not say that a tab exists; active()
  // does.
  EXPECT_EQ(app.active(), nullptr);
  EXPECT_EQ(app.next_doc_id, 1u);
  EXPECT_EQ(app.side_panel, static_cast<std::uint8_t>(SidePanelTab::Pages));
  EXPECT_EQ(app.tool, Tool::Hand);
  EXPECT_EQ(app.highlight_colour, (std::array<std::uint8_t, 3>{255, 235, 59}));
  EXPECT_EQ(app.update_state.kind, UpdateState::Kind::Idle);
  EXPECT_FALSE(app.note_editor.is_open());
  EXPECT_FALSE(app.pending_close || app.password_prompt || app.engine_error || app.print_progress);
  EXPECT_FALSE(app.full_screen || app.exit_confirmed || app.positions.dirty);
  EXPECT_TRUE(app.recent_files.empty() && app.positions.entries.empty());

  app.open_document(h.dir.file("a.pdf"));
  const DocumentTab& tab = app.tabs.at(0);
  EXPECT_EQ(tab.load_state, LoadState::loading());
  EXPECT_EQ(tab.zoom, 1.0f);
  EXPECT_EQ(tab.fit, FitMode::Width);
  EXPECT_EQ(tab.layout, PageLayout::Continuous);
  EXPECT_EQ(tab.rotation, 0);
  EXPECT_EQ(tab.current_page, 0);
  EXPECT_EQ(tab.render_generation, 1u);
  EXPECT_EQ(tab.scroll_request, ScrollRequest{});
  EXPECT_FALSE(tab.selection || tab.field_edit || tab.mark_menu_target || tab.search_results_query);
  EXPECT_EQ(tab.snapshot.state, SnapshotState::None);
  EXPECT_TRUE(std::holds_alternative<SnapshotDrag::Idle>(tab.snapshot.drag.state));
  EXPECT_TRUE(tab.page_textures.empty() && tab.thumbnails.empty() && tab.requested_renders.empty() &&
              tab.page_chars.empty() && tab.page_marks.empty() && tab.form_fields.empty() &&
              tab.back_stack.empty() && tab.undo_marks.empty());
  // The reply carries the id that next_doc_id held before the file was opened.
  EXPECT_EQ(h.expect<reply::OpenFailed>().doc, 1u);  // the file does not exist
}

TEST(AppState, CommandLineFilesOpenInOrderAndDuplicatesMerge) {
  AppHarness h;
  const std::string a = testpdf::write(h.dir.file("a.pdf"), testpdf::numbered_pages(1));
  const std::string b = testpdf::write(h.dir.file("b.pdf"), testpdf::numbered_pages(2));
  AppState& app = h.create({a, b, a});
  ASSERT_EQ(app.tabs.size(), 2u);
  EXPECT_EQ(app.active_tab, 0u);  // the repeat activated the first tab
  // Newest first. The repeated a does not move back to the front, so activating an open tab leaves
  // this list alone.
  EXPECT_EQ(app.recent_files, (std::vector<Path>{b, a}));
  // The files have one and two pages, so the counts show that the replies come in opening order.
  EXPECT_EQ(h.expect<reply::Opened>().page_sizes.size(), 1u);
  EXPECT_EQ(h.expect<reply::Opened>().page_sizes.size(), 2u);

  AppHarness one;
  const std::string c = testpdf::write(one.dir.file("c.pdf"), testpdf::numbered_pages(1));
  AppState& single = one.create({c, c});
  EXPECT_EQ(single.tabs.size(), 1u);
  EXPECT_EQ(single.active_tab, 0u);
}

TEST(AppState, RecentFilesAreCutToTheTenNewestWhenRead) {
  AppHarness h;
  create_folders(h.dir.file("roaming/Quillora"));
  std::vector<Path> twelve;
  for (int i = 0; i < 11; ++i) twelve.push_back("/old/" + std::to_string(i) + ".pdf");
  twelve.insert(twelve.begin() + 5, twelve[0]);  // duplicates stay as read
  ASSERT_EQ(twelve.size(), 12u);
  write_file(h.settings_file("terakhir.json"), *format_recent_files(twelve));
  {
    AppState& app = h.create();
    EXPECT_EQ(app.recent_files, std::vector<Path>(twelve.begin(), twelve.begin() + 10));
    app.open_document(h.dir.file("new.pdf"));
    ASSERT_EQ(app.recent_files.size(), 10u);
    EXPECT_EQ(app.recent_files[0], h.dir.file("new.pdf"));
    // The new file makes eleven entries, so the last of the ten read falls off. The duplicate pair
    // at 0 and 5 is still there, now one place further down.
    EXPECT_EQ(std::vector<Path>(app.recent_files.begin() + 1, app.recent_files.end()),
              std::vector<Path>(twelve.begin(), twelve.begin() + 9));
  }
  h.stop();
  write_file(h.settings_file("terakhir.json"), "[\"/a.pdf\", 1, \"/b.pdf\"]");
  EXPECT_EQ(h.create().recent_files, (std::vector<Path>{"/a.pdf", "/b.pdf"})) << "the bad entry is left out alone";
}

TEST(AppState, WithoutASettingsFolderNothingIsWritten) {
  AppHarness h(false);
  EXPECT_FALSE(recent_files_path());
  AppState& app = h.create({h.dir.file("a.pdf")});
  EXPECT_EQ(app.recent_files.size(), 1u);
  // Closing a tab normally saves its position, so this gives an unwanted write its chance to
  // happen before the folder is listed.
  app.close_tab(0);
  h.stop();
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(h.dir.path()))
    made.push_back(entry.path().filename().string());
  EXPECT_EQ(made, (std::vector<std::string>{"local"}));  // only the engine library's folder
}
