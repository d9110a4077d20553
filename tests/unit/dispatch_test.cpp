/*
 * Runs user actions through dispatch_action and checks what they leave in the app: tabs, status
 * text, files on disk and requests to the window. DispatchTest::run passes an action to the
 * fixture's app and its headless window. Effects of the app alone are checked right after it,
 * while saves and searches, which the engine answers, are awaited with frames_until. The undo test
 * builds its own AppState to hold the worker's end of the channel and read the command as sent.
 * Settings and recent files are real JSON files in a temporary folder, and the language is shared
 * by the whole process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/dispatch.h"
#include "app/recent_files.h"
#include "app/settings.h"
#include "app_fixture.h"
#include "platform/folders.h"

using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::write_file;

class DispatchTest : public AppFixture {
 protected:
  // An action is given as a bare kind, such as UiAction::Save, or in braces with numbers.
  // SetLanguage reads the first number, 1 being Indonesian and 0 English; SwitchDocument and
  // OpenRecent take their index from the second.
  void run(UiAction action) { dispatch_action(*app_, ui_, action); }
};

TEST_F(DispatchTest, SaveRulesForSavingCleanAndDirtyTabs) {
  DocumentTab& tab = open_ready(pdf("s.pdf"));
  tab.saving = true;
  // A marker text: any message from Save would replace it.
  app_->status_text = "before";
  run(UiAction::Save);
  EXPECT_EQ(app_->status_text, "before");  // already saving: nothing at all
  tab.saving = false;
  run(UiAction::Save);
  EXPECT_TRUE(app_->status_text.starts_with("No changes to save.")) << app_->status_text;
  tab.dirty = true;
  run(UiAction::Save);
  // Set by the action itself, before any frame has run, so a second Save pressed now would be
  // ignored like the first one above.
  EXPECT_TRUE(tab.saving);
  // The worker really saves and answers; the tab is clean again.
  EXPECT_TRUE(frames_until([&] { return !app_->tabs[0].saving; }));
  EXPECT_FALSE(app_->tabs[0].dirty);
}

TEST_F(DispatchTest, PageStepsZoomAndTabSwitching) {
  run(UiAction::NextDocument);  // no tabs: nothing
  // Index 3 does not exist while there are no tabs; the active index must stay at 0.
  run({UiAction::SwitchDocument, 0, 3});
  EXPECT_EQ(app_->active_tab, 0u);

  DocumentTab& first = open_ready(pdf("f.pdf", 4));
  first.layout = PageLayout::Facing;
  first.current_page = 1;
  run(UiAction::PreviousPage);
  EXPECT_EQ(first.scroll_request, (ScrollRequest{1, 0}));
  first.scroll_request = {};  // the layout took it
  // The last of four pages, so Next holds at 3 and does not ask for a page 4.
  first.current_page = 3;
  run(UiAction::NextPage);
  EXPECT_EQ(first.scroll_request, (ScrollRequest{1, 3}));
  // Stepping by a page is no jump: it leaves nothing to go back to.
  EXPECT_TRUE(first.back_stack.empty());
  // Presses that come before the layout took the request each move on.
  first.layout = PageLayout::Single;
  first.current_page = 0;
  // Cleared first, because a step counts from a request still waiting: with the old one for page 3
  // left in place, the next press would start from there.
  first.scroll_request = {};
  run(UiAction::NextPage);
  // No frame runs between the presses, so current_page is still 0. The first asks for page 1, and
  // the second steps on from that request to 2; counted from current_page it would ask for 1
  // again.
  run(UiAction::NextPage);
  EXPECT_EQ(first.scroll_request, (ScrollRequest{1, 2}));
  run(UiAction::PreviousPage);
  EXPECT_EQ(first.scroll_request, (ScrollRequest{1, 1}));
  first.scroll_request = {};

  // So close to 100% that Actual size keeps the zoom. The render generation stays too, so nothing
  // is drawn anew, but the fit mode still changes from Width to Zoom.
  first.zoom = 1.002f;
  first.fit = FitMode::Width;
  const std::uint64_t generation = first.render_generation;
  run(UiAction::ActualSize);
  EXPECT_EQ(first.zoom, 1.002f);
  EXPECT_EQ(first.render_generation, generation);
  EXPECT_EQ(first.fit, FitMode::Zoom);

  open_ready(pdf("g.pdf"));
  // There are two tabs, so index 5 is ignored and the second stays active.
  run({UiAction::SwitchDocument, 0, 5});
  EXPECT_EQ(app_->active_tab, 1u);
  // From the last tab it goes round to the first.
  run(UiAction::NextDocument);
  EXPECT_EQ(app_->active_tab, 0u);
}

// Next and Previous result step through hits that answer the find text as
// it is now, and search again once it changed or before results came.
TEST_F(DispatchTest, NextAndPreviousResultStepOrSearchAgain) {
  DocumentTab& tab = open_ready(pdf("hits.pdf", 3));
  // The blanks around the word are deliberate: the search runs for the trimmed text, as
  // search_results_query shows.
  tab.search_text = " page ";
  run(UiAction::NextHit);  // no results yet: a search
  EXPECT_TRUE(tab.search_pending);
  ASSERT_TRUE(frames_until([&] { return !tab.search_pending; }));
  ASSERT_EQ(tab.search_hits.size(), 3u);
  EXPECT_EQ(tab.search_results_query, "page");
  // The search lands on its first hit; the press that started it does not also step on to the
  // second.
  EXPECT_EQ(tab.current_hit, 0u);

  run(UiAction::PreviousHit);  // wraps to the last hit, on the last page
  EXPECT_EQ(tab.current_hit, 2u);
  EXPECT_EQ(tab.scroll_request, (ScrollRequest{1, 2}));
  run(UiAction::NextHit);
  EXPECT_EQ(tab.current_hit, 0u);
  // The field still holds the blanks while the results are for the trimmed text. The two count as
  // the same query, so Next steps and does not search again.
  EXPECT_FALSE(tab.search_pending);

  tab.search_text = "Page 2";
  run(UiAction::NextHit);
  EXPECT_TRUE(tab.search_pending);
  // The old hits answer another text, so Next does not step through them; the current hit stays at
  // 0 until the new results come.
  EXPECT_EQ(tab.current_hit, 0u);
  ASSERT_TRUE(frames_until([&] { return !tab.search_pending; }));
  ASSERT_EQ(tab.search_hits.size(), 1u);
  // Pages count from 0, so the text Page 2 is found on page index 1.
  EXPECT_EQ(tab.search_hits[0].page, 1);
}

TEST_F(DispatchTest, CloseAllClosesCleanTabsAndAsksAboutUnsavedOnes) {
  open_ready(pdf("a.pdf"));
  open_ready(pdf("b.pdf"));
  app_->tabs[1].current_page = 2;
  app_->tabs[1].dirty = true;
  run(UiAction::CloseAll);
  EXPECT_EQ(app_->pending_close, (PendingClose{PendingClose::Kind::CloseAll, 0}));
  // The clean tab stays as well: nothing closes until the question is answered.
  EXPECT_EQ(app_->tabs.size(), 2u);
  app_->tabs[1].dirty = false;
  // Nothing is unsaved any more, so both tabs close at once, although the earlier question was
  // never answered.
  run(UiAction::CloseAll);
  EXPECT_TRUE(app_->tabs.empty());
  EXPECT_EQ(app_->positions.entries.size(), 2u);  // each closed tab remembered its place
}

TEST_F(DispatchTest, OpenRecentForgetsAFileThatIsGone) {
  const std::string kept = pdf("kept.pdf");
  app_->recent_files = {dir_.file("gone.pdf"), kept};
  // Another running copy wrote the list meanwhile, the missing file in it too:
  // its other entry stays, ahead of this copy's start-up list (this copy
  // opened nothing since), and the missing one goes.
  const std::string other = pdf("other.pdf");
  // The folder has to be there before the list can be written into it by hand.
  ASSERT_EQ(create_folders(dir_.file("settings/Quillora")), 0);
  write_file(*recent_files_path(), "[\"" + other + "\", \"" + dir_.file("gone.pdf") + "\"]");
  run({UiAction::OpenRecent, 0, 0});
  EXPECT_EQ(app_->status_text, dir_.file("gone.pdf") + " no longer exists.");
  // The list in memory only loses the missing file; the other copy's entry is merged into the file
  // on disk, not into this list.
  EXPECT_EQ(app_->recent_files, std::vector<Path>{kept});
  EXPECT_EQ(load_recent_files(recent_files_path()), (std::vector<Path>{other, kept}));
  run({UiAction::OpenRecent, 0, 1});  // beyond the list: ignored
  EXPECT_TRUE(app_->tabs.empty());
  // The same index as the first try, which now names kept.pdf because the missing entry ahead of
  // it is gone.
  run({UiAction::OpenRecent, 0, 0});
  ASSERT_EQ(app_->tabs.size(), 1u);
  EXPECT_EQ(app_->tabs[0].path, kept);
}

TEST_F(DispatchTest, SetLanguageKeepsOtherSettingsAndWritesSortedKeys) {
  // mkdir makes one level at a time, so the outer folder comes first.
  ASSERT_EQ(mkdir(dir_.file("settings").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir_.file("settings/Quillora").c_str(), 0755), 0);
  const std::string path = dir_.file("settings/Quillora/settings.json");
  // The keys are out of order and include two the app is not asked to change, so the result shows
  // both the sorting and that foreign values survive.
  write_file(path, R"({"zeta": [1, 2], "alpha": {"b": true}, "language": "en"})");
  run({UiAction::SetLanguage, 1});
  EXPECT_EQ(current_language(), Language::Indonesian);
  EXPECT_EQ(read_file(path),
            "{\n  \"alpha\": {\n    \"b\": true\n  },\n  \"language\": \"id\",\n  \"zeta\": [\n    1,\n    2\n  ]\n}");
  // Valid JSON, but a list has no place for a key: it is replaced by a new object that holds the
  // language alone.
  write_file(path, "[1]");
  run({UiAction::SetLanguage, 0});
  EXPECT_EQ(read_file(path), "{\n  \"language\": \"en\"\n}");

  // Without a settings folder the choice lasts for this run only.
  ScopedEnv appdata("APPDATA", std::nullopt), config("XDG_CONFIG_HOME", std::nullopt), home("HOME", std::nullopt);
  run({UiAction::SetLanguage, 1});
  EXPECT_EQ(current_language(), Language::Indonesian);
  // The file still says English while the app already speaks Indonesian, so nothing was written.
  EXPECT_EQ(read_file(path), "{\n  \"language\": \"en\"\n}");
}

TEST_F(DispatchTest, SettingsTextFromMissingOrBrokenFiles) {
  // No text stands for a missing file. Like text that does not parse, it gives a fresh object with
  // the language in it.
  EXPECT_EQ(settings_with_language(std::nullopt, Language::Indonesian), "{\n  \"language\": \"id\"\n}");
  EXPECT_EQ(settings_with_language("{broken", Language::English), "{\n  \"language\": \"en\"\n}");
}

TEST_F(DispatchTest, FlagsUpdateCheckCancelPrintAndWindowCommands) {
  run(UiAction::CheckForUpdates);
  EXPECT_TRUE(app_->updates_dialog_open);
  EXPECT_TRUE(app_->update_check_running);
  EXPECT_TRUE(update_receiver_.try_recv().value);   // exactly one request
  // A second read finds the channel empty, so the action did not send its request twice.
  EXPECT_FALSE(update_receiver_.try_recv().value);

  run(UiAction::CancelPrint);
  // The flag is shared with the engine and read here directly; it is set even though no print is
  // running.
  EXPECT_TRUE(app_->engine.cancel_print->load());
  EXPECT_EQ(app_->status_text, "Cancelling printing…");

  run(UiAction::ToggleFullScreen);
  run(UiAction::Exit);
  EXPECT_EQ(ui_.requests, (std::vector<HeadlessUi::Request>{HeadlessUi::Request::FullScreenOn, HeadlessUi::Request::Close}));
  run(UiAction::ToggleSidePanel);
  // The panel starts open, so the first toggle closes it and the second brings it back on Pages.
  EXPECT_EQ(app_->side_panel, kSidePanelClosed);
  run(UiAction::ToggleSidePanel);
  EXPECT_EQ(app_->side_panel, static_cast<std::uint8_t>(SidePanelTab::Pages));
}

TEST_F(DispatchTest, DialogsThatCannotOpenDoNothing) {
  DocumentTab& tab = open_ready(pdf("d.pdf"));
  // A marker text that any error message would overwrite: a dialog that ends without a choice must
  // be silent.
  app_->status_text = "unchanged";
  run(UiAction::Open);  // no display: GTK cannot start, which counts as cancelled
  run(UiAction::SaveCopy);
  EXPECT_EQ(app_->tabs.size(), 1u);
  EXPECT_EQ(app_->status_text, "unchanged");
  (void)tab;
}

// The command is read off the worker's end of the channel, as sent.
TEST_F(DispatchTest, UndoTakesTheNewestMark) {
  // No thread reads the worker's end, so each command stays in the channel until the test takes
  // it. The callback has nothing to do here.
  auto [client, worker] = make_engine_link([] {});
  auto [message_sender, message_receiver] = make_channel<UpdateMessage>();
  auto [request_sender, request_receiver] = make_channel<UpdateCheckRequest>();
  AppState app(std::move(client), std::move(message_receiver), std::move(request_sender));
  app.open_document(dir_.file("a.pdf"));
  app.open_document(dir_.file("b.pdf"));  // the active tab
  // Takes out what opening the two tabs has sent, so that whatever is read later comes from Undo.
  while (worker.commands.try_recv().value) {
  }

  dispatch_action(app, ui_, UiAction::UndoMark);
  EXPECT_EQ(app.status_text, "Nothing to undo.");
  // With no mark to take back, the engine is not troubled at all.
  EXPECT_FALSE(worker.commands.try_recv().value);

  // A pair is the page and the index of the annotation on it. The tab in the background has a mark
  // too, to show that Undo leaves it alone.
  app.tabs[0].undo_marks = {{5, 9}};
  app.tabs[1].undo_marks = {{0, 1}, {3, 4}};
  dispatch_action(app, ui_, UiAction::UndoMark);
  // The newest mark is the last in the list: {3, 4} goes and {0, 1} stays for the next Undo.
  EXPECT_EQ(app.tabs[1].undo_marks, (std::vector<std::pair<std::uint16_t, std::uint64_t>>{{0, 1}}));
  EXPECT_EQ(app.tabs[0].undo_marks.size(), 1u);
  std::optional<EngineCommand> sent = worker.commands.try_recv().value;
  // Fatal, because the std::get below needs both a command and this kind of it.
  ASSERT_TRUE(sent && std::holds_alternative<cmd::DeleteMark>(*sent));
  const auto& removed = std::get<cmd::DeleteMark>(*sent);
  EXPECT_EQ(removed.page, 3);
  EXPECT_EQ(removed.annot_index, 4u);
  EXPECT_EQ(removed.doc, app.tabs[1].doc_id);
  EXPECT_NE(removed.doc, app.tabs[0].doc_id);
  EXPECT_FALSE(worker.commands.try_recv().value);  // one command, nothing more
}

// Another program put a file of its own at the document's name, renamed over
// it or written into it: Save writes nothing there, says so, and keeps the
// marks unsaved so that Save a copy still holds them.
TEST_F(DispatchTest, SaveLeavesAFileChangedByAnotherProgramAloneAndACopyKeepsTheMarks) {
  // Five pages against the three of the opened document, so the page count at the end tells whose
  // content the copy holds.
  const std::string theirs = read_file(testpdf::write(dir_.file("theirs.pdf"), testpdf::numbered_pages(5)));
  auto inode = [](const std::string& path) {
    // Zeroed, so a path that cannot be read gives inode 0 and not a random number.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
  };
  struct Change {
    const char* name;
    bool same_inode;
    Language language;
    std::string message;
    std::string copy_saved;
  };
  // One row for each way to change a file, and one language each, so both wordings of the refusal
  // and of the copy message are checked.
  const Change changes[] = {
      {"renamed.pdf", false, Language::English,
       "renamed.pdf was changed by another program since it was opened; nothing was saved — use Save a copy as… to "
       "keep your marks",
       "Copy saved: "},
      {"rewritten.pdf", true, Language::Indonesian,
       "rewritten.pdf telah diubah oleh program lain sejak dibuka; tidak ada yang disimpan — gunakan Simpan salinan "
       "sebagai… untuk menyimpan tanda Anda",
       "Salinan disimpan: "},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    set_language(change.language);
    const std::string path = pdf(change.name, 3);
    const DocId doc = open_ready(path).doc_id;
    // A real mark from the engine, not a dirty flag set by hand, since the copy has to contain it.
    app_->engine.send_engine_command(cmd::AddMark{{255, 255, 0}, MarkKind::Highlight, 0, doc, {{100, 600, 300, 620}}});
    ASSERT_TRUE(frames_until([&] { return app_->find_tab(doc)->dirty; }));

    const ino_t before = inode(path);
    if (change.same_inode) {
      // Written into the same file: the inode does not change, so comparing inodes alone would
      // miss this case.
      write_file(path, theirs);
    } else {
      write_file(path + ".theirs", theirs);
      // The rename puts a different file under the name, as programs do that save to a temporary
      // file first.
      ASSERT_EQ(::rename((path + ".theirs").c_str(), path.c_str()), 0);
    }
    // Checks the set-up itself: had the write made a new file, both rows would test the same case.
    EXPECT_EQ(inode(path) == before, change.same_inode);

    run(UiAction::Save);
    ASSERT_TRUE(frames_until([&] { return !app_->find_tab(doc)->saving; }));
    EXPECT_EQ(app_->status_text, change.message);
    EXPECT_EQ(read_file(path), theirs) << "the other program's file is whole";
    EXPECT_TRUE(app_->find_tab(doc)->dirty);

    const std::string copy = dir_.file(std::string("copy-") + change.name);
    // Called directly, since the Save a copy action opens a file dialog, which cannot start here.
    app_->save_copy(doc, copy);
    ASSERT_TRUE(frames_until([&] { return app_->status_text == change.copy_saved + copy; })) << app_->status_text;
    const std::string copied = read_file(copy);
    // The bytes of the file are searched for the annotation's type name, so the mark is found
    // without opening the copy.
    EXPECT_NE(copied.find("/Highlight"), std::string::npos) << "the copy holds the mark";
    const DocId copy_doc = open_ready(copy).doc_id;
    EXPECT_EQ(app_->find_tab(copy_doc)->page_count(), 3u) << "the copy is the document, not the other file";
  }
  // The language outlives the test, and the last row left it on Indonesian.
  set_language(Language::English);
}
