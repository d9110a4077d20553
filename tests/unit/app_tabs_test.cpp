/*
 * Checks path comparison, the stored list of recent files, tab handling and copying a document to
 * another file. The early tests call plain functions on literal values; the tab tests build an
 * AppHarness, open the start-up paths through create and then act on the AppState directly.
 * Document numbers start at 1 and tie each tab to the worker's replies, which a test takes from
 * the queue itself with expect. No frame runs in the tab tests, so a reply does not change a tab
 * there. The copy tests use a fixture that does run frames, because a finished copy is reported in
 * a later one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "app/file_filter.h"
#include "app/paths.h"
#include "app/recent_files.h"
#include "app_fixture.h"
#include "support/app_harness.h"
#include "support/pdf_writer.h"

using namespace testing_support;

TEST(Paths, EqualityByComponents) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"/home/u/a.pdf", "/home/u/a.pdf", true},
      {"/home/u/a.pdf", "/home//u///a.pdf", true},
      {"/home/u/a.pdf", "/home/./u/./a.pdf", true},
      {"/home/u/", "/home/u", true},
      {"docs/a.pdf", "docs//a.pdf", true},
      {"/home/u/a.pdf", "/home/U/a.pdf", false},       // case-sensitive
      {"/home/u/a.pdf", "/home/v/../u/a.pdf", false},  // ".." is not resolved
      {"/home/u/a.pdf", "home/u/a.pdf", false},        // absolute against relative
      {"./a.pdf", "a.pdf", false},                     // a leading "." counts
      {"/home/u\\a.pdf", "/home/u/a.pdf", false},      // a backslash is part of a name here
  };
  for (const Case& c : cases) EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(Paths, TitlesAreTheFileNameAsText) {
  EXPECT_EQ(path_title("/home/u/Report 2024.pdf"), "Report 2024.pdf");
  // Neither 0xFF nor 0xFE can occur in UTF-8, so each bad byte gets a replacement of its own.
  EXPECT_EQ(path_title("/home/u/bad\xff\xfe.pdf"), "bad\uFFFD\uFFFD.pdf");
  EXPECT_EQ(path_title("/home/u/\xe2\x82.pdf"), "\uFFFD.pdf");  // a cut-off sequence is one replacement
  // A path that ends in no file name, such as the root or "..", is shown whole instead of giving
  // an empty title.
  EXPECT_EQ(path_title("/"), "/");
  EXPECT_EQ(path_title("/home/u/.."), "/home/u/..");
  EXPECT_EQ(path_title("docs/a.pdf/"), "a.pdf");
}

TEST(RecentFiles, FileFormAndReading) {
  EXPECT_EQ(format_recent_files({}), "[]");
  EXPECT_EQ(format_recent_files({"/a/x.pdf", "c:\\b\"q.pdf"}), "[\n  \"/a/x.pdf\",\n  \"c:\\\\b\\\"q.pdf\"\n]");
  // One path that is not valid UTF-8 makes the whole list unwritable; it is not dropped quietly.
  // InvalidUtf8PathOpensButTheListIsNotWritten depends on this to keep the old file.
  EXPECT_EQ(format_recent_files({"/a/\xff.pdf"}), std::nullopt);

  using Read = RecentFilesText;
  // Reading keeps order and duplicates, since removing repeats is the merge's work. The second
  // member counts the entries left out.
  EXPECT_EQ(parse_recent_files(" [\"b\", \"a\", \"b\"] \n"), (Read{{"b", "a", "b"}, 0}));
  EXPECT_EQ(parse_recent_files("{}"), std::nullopt);
  EXPECT_EQ(parse_recent_files("[\"a\"] x"), std::nullopt);
  EXPECT_EQ(parse_recent_files("\xEF\xBB\xBF[\"a\"]"), std::nullopt);
  // Nesting 100000 deep must fail as a whole, unlike the single nested array below, which counts
  // as one bad entry. A parser that recursed without a limit could exhaust the stack here.
  EXPECT_EQ(parse_recent_files("[\"a\", " + std::string(100000, '[') + std::string(100000, ']') + "]"), std::nullopt);
  // One bad entry between two good ones is left out alone.
  for (const std::string bad : {"3", "null", "\"/\xff.pdf\"", "\"/a\xc3.pdf\"", "[\"/x.pdf\"]", "{\"/x.pdf\": 1}"})
    EXPECT_EQ(parse_recent_files("[\"/a.pdf\", " + bad + ", \"/b.pdf\"]"), (Read{{"/a.pdf", "/b.pdf"}, 1})) << bad;

  // A long list is cut to its ten newest as it is read.
  std::string many = "[";
  for (int i = 0; i < 100000; ++i) many += (i ? ",\"/f" : "\"/f") + std::to_string(i) + ".pdf\"";
  // A failed parse becomes an empty list, so it shows up as a wrong size in the next assertion,
  // before front and back are used.
  const std::vector<Path> ten = parse_recent_files(many + "]").value_or(RecentFilesText{}).list;
  ASSERT_EQ(ten.size(), 10u);
  EXPECT_EQ(ten.front(), "/f0.pdf");
  EXPECT_EQ(ten.back(), "/f9.pdf");
}

// A save puts what this copy opened first, then what the file holds (another
// running copy may have written it), then the rest of this copy's list; once
// each (by path equality), without those this copy removed, ten at most.
TEST(RecentFiles, AMergeKeepsWhatEachCopyOpened) {
  const auto numbered = [](std::vector<int> numbers) {
    std::vector<Path> list;
    for (int n : numbers) list.push_back("/f" + std::to_string(n) + ".pdf");
    return list;
  };
  // The lists stand in the argument order of merge_recent_files. Paths in opened also appear in
  // ours, which holds the start-up entries as well.
  struct Case {
    const char* what;
    std::vector<Path> opened, ours, file, removed, merged;
  };
  // Traced for the first case: a and c lead, b follows from the file, gone.pdf is dropped although
  // removed spells it with "/./", and "/d//a.pdf" equals the a already placed. That makes three,
  // so f0 to f6 fill the ten and f7 to f9 fall off.
  std::vector<Path> file = {"/d/b.pdf", "/d/gone.pdf", "/d//a.pdf"};
  for (Path& p : numbered({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) file.push_back(p);
  // In the second case, 12 leads and the file adds 11 and 1 to 8. Were ours merged before the
  // file, 12 and 1 to 9 would fill all ten places and 11 would be lost.
  const Case cases[] = {
      {"this copy's opens lead, the file's others follow, the removed stay out",
       {"/d/a.pdf", "/d/c.pdf"}, {"/d/a.pdf", "/d/c.pdf"}, file, {"/d/./gone.pdf"},
       {"/d/a.pdf", "/d/c.pdf", "/d/b.pdf", "/f0.pdf", "/f1.pdf", "/f2.pdf", "/f3.pdf", "/f4.pdf", "/f5.pdf",
        "/f6.pdf"}},
      // Both copies started with 1..10; the other opened 11, this one 12.
      {"a stale start-up list does not push out what another copy opened",
       numbered({12}), numbered({12, 1, 2, 3, 4, 5, 6, 7, 8, 9}), numbered({11, 1, 2, 3, 4, 5, 6, 7, 8, 9}), {},
       numbered({12, 11, 1, 2, 3, 4, 5, 6, 7, 8})},
      {"entries only this copy still lists come last", {}, numbered({4, 1}), numbered({3, 2}), {},
       numbered({3, 2, 4, 1})},
      {"nothing opened, an empty list", {}, {}, {"/a.pdf"}, {}, {"/a.pdf"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(merge_recent_files(c.opened, c.ours, c.file, c.removed), c.merged) << c.what;
}

TEST(RecentFiles, AFileThatIsNotOursToReadIsNotReplaced) {
  AppHarness h;
  // The folder and link must exist before create, which opens a document and so reads and saves
  // the list.
  std::filesystem::create_directories(h.dir.file("roaming/Quillora"));
  // Reading /dev/zero never reaches an end, so a loader that read whatever the name leads to would
  // hang here.
  std::filesystem::create_symlink("/dev/zero", h.settings_file("terakhir.json"));
  AppState& app = h.create({h.dir.file("a.pdf")});
  EXPECT_EQ(app.recent_files, (std::vector<Path>{h.dir.file("a.pdf")}));
  // read_symlink throws if the name is no longer a link, so a save that put a regular file in its
  // place fails the test too.
  EXPECT_EQ(std::filesystem::read_symlink(h.settings_file("terakhir.json")), "/dev/zero");
}

TEST(RecentFiles, ForgetAndAdd) {
  std::vector<Path> list = {"/a/x.pdf", "/b/y.pdf", "/a//x.pdf", "/A/x.pdf"};
  // Every entry equal by path goes, here the first and third. "/A/x.pdf" differs in case and
  // stays.
  forget_recent_file(list, "/a/./x.pdf");
  EXPECT_EQ(list, (std::vector<Path>{"/b/y.pdf", "/A/x.pdf"}));
  add_recent_file(list, "/A/x.pdf");
  EXPECT_EQ(list, (std::vector<Path>{"/A/x.pdf", "/b/y.pdf"}));
}

TEST(FileFilter, PdfFilterIsAppended) {
  FileDialogDescription description{"Open", "", {{"All", {"*"}}}};
  FileDialogDescription with_pdf = add_pdf_filter(description);
  ASSERT_EQ(with_pdf.filters.size(), 2u);
  EXPECT_EQ(with_pdf.filters[1], (FileFilter{"PDF", {"pdf"}}));
}

TEST(Tabs, OpenSendsOpenAndMakesALoadingTab) {
  AppHarness h;
  const std::string path = testpdf::write(h.dir.file("Report.pdf"), testpdf::numbered_pages(2));
  AppState& app = h.create();
  app.open_document(path);
  ASSERT_EQ(app.tabs.size(), 1u);
  const DocumentTab& tab = app.tabs[0];
  EXPECT_EQ(tab.title, "Report.pdf");
  EXPECT_EQ(tab.doc_id, 1u);
  EXPECT_EQ(app.next_doc_id, 2u);
  // The tab exists before the worker answers, and stays in this state even if the reply is already
  // waiting.
  EXPECT_EQ(tab.load_state, LoadState::loading());
  EXPECT_EQ(app.recent_files, (std::vector<Path>{path}));
  // The list is written during open_document, without waiting to learn whether the document can be
  // read.
  EXPECT_EQ(read_file(h.settings_file("terakhir.json")), "[\n  \"" + path + "\"\n]");
  reply::Opened opened = h.expect<reply::Opened>();
  EXPECT_EQ(opened.doc, 1u);
  EXPECT_EQ(opened.page_sizes.size(), 2u);
}

TEST(Tabs, SamePathActivatesOtherCaseIsAnotherDocument) {
  AppHarness h;
  std::filesystem::create_directories(h.dir.file("Docs"));
  std::filesystem::create_directories(h.dir.file("docs"));
  const std::string a = testpdf::write(h.dir.file("Docs/a.pdf"), testpdf::numbered_pages(1));
  testpdf::write(h.dir.file("docs/a.pdf"), testpdf::numbered_pages(1));
  const std::string b = testpdf::write(h.dir.file("b.pdf"), testpdf::numbered_pages(1));
  AppState& app = h.create({a, b});
  EXPECT_EQ(app.active_tab, 1u);
  // Both start-up replies are taken here, so that the silence checked further down can only mean
  // that no further open was sent.
  EXPECT_EQ(h.expect<reply::Opened>().doc, 1u);
  EXPECT_EQ(h.expect<reply::Opened>().doc, 2u);

  app.open_document(h.dir.path() + "//Docs/./a.pdf");
  EXPECT_EQ(app.tabs.size(), 2u);
  EXPECT_EQ(app.active_tab, 0u);
  EXPECT_EQ(app.next_doc_id, 3u);
  EXPECT_EQ(app.recent_files, (std::vector<Path>{b, a}));  // order untouched
  // Activating an existing tab must not reach the worker: no reply within 300 ms, and no document
  // number used up.
  EXPECT_TRUE(app.engine.replies.recv_timeout(std::chrono::milliseconds(300)).value == std::nullopt);

  // Needs a file system that tells Docs and docs apart.
  app.open_document(h.dir.path() + "/docs/a.pdf");
  EXPECT_EQ(app.tabs.size(), 3u);
  EXPECT_EQ(app.active_tab, 2u);
  EXPECT_EQ(h.expect<reply::Opened>().doc, 3u);
}

TEST(Tabs, ElevenFilesLeaveTheTenNewest) {
  AppHarness h;
  AppState& app = h.create();
  std::vector<Path> paths;
  // None of these files is created; opening a path lists it all the same.
  for (int i = 0; i < 11; ++i) paths.push_back(h.dir.file("f" + std::to_string(i) + ".pdf"));
  for (const Path& p : paths) app.open_document(p);
  // Newest first: f10 down to f1, with f0 pushed out as the eleventh.
  std::vector<Path> expected(paths.rbegin(), paths.rbegin() + 10);
  EXPECT_EQ(app.recent_files, expected);
  EXPECT_EQ(load_recent_files(h.settings_file("terakhir.json")), expected);

  // The tab has to go first. With it still open, open_document would just activate it and leave
  // the list's order alone.
  app.close_tab(3);
  app.open_document(paths[3]);  // already listed: moves to the front, once
  EXPECT_EQ(app.recent_files.front(), paths[3]);
  EXPECT_EQ(app.recent_files.size(), 10u);
  EXPECT_EQ(std::count(app.recent_files.begin(), app.recent_files.end(), paths[3]), 1);
}

TEST(Tabs, ClosingKeepsTheActiveNumberWithinTheTabs) {
  AppHarness h;
  AppState& app = h.create({h.dir.file("A.pdf"), h.dir.file("B.pdf"), h.dir.file("C.pdf")});
  const auto titles = [&] {
    std::vector<std::string> out;
    for (const DocumentTab& t : app.tabs) out.push_back(t.title);
    return out;
  };
  app.close_tab(3);  // past the last tab: nothing
  EXPECT_EQ(app.tabs.size(), 3u);

  app.active_tab = 2;
  app.close_tab(2);  // C active, closing C: B
  EXPECT_EQ(app.active_tab, 1u);
  app.open_document(h.dir.file("C.pdf"));
  app.active_tab = 1;
  app.close_tab(0);  // B active, closing A: the number stays 1, which is now C
  EXPECT_EQ(titles(), (std::vector<std::string>{"B.pdf", "C.pdf"}));
  EXPECT_EQ(app.tabs[app.active_tab].title, "C.pdf");
  // The first call leaves C alone and brings the active number from 1 down to 0. The second
  // empties the list, and 0 is then no valid index.
  app.close_tab(0);
  app.close_tab(0);
  EXPECT_TRUE(app.tabs.empty());
  EXPECT_EQ(app.active_tab, 0u);
  // A, B and C took 1 to 3 and the reopened C took 4.
  EXPECT_EQ(app.next_doc_id, 5u);  // never reused
}

TEST(Tabs, CloseSendsCloseToTheWorker) {
  AppHarness h;
  const std::string path = testpdf::write(h.dir.file("a.pdf"), testpdf::numbered_pages(1));
  AppState& app = h.create({path});
  h.expect<reply::Opened>();
  app.close_tab(0);
  // The worker no longer holds the document: a save of it answers "document closed".
  app.engine.send_engine_command(cmd::Save{true, 1, path});
  reply::Saved saved = h.expect<reply::Saved>();
  EXPECT_EQ(saved.doc, 1u);
  EXPECT_EQ(saved.error, kDocumentClosed);
}

TEST(Tabs, SaveDocumentAsksForAnInPlaceSave) {
  AppHarness h;
  const std::string path = testpdf::write(h.dir.file("a.pdf"), testpdf::numbered_pages(1));
  AppState& app = h.create({path});
  h.expect<reply::Opened>();

  app.save_document(99);  // no such document: nothing
  EXPECT_FALSE(app.tabs[0].saving);
  EXPECT_TRUE(app.status_text.empty());

  // The language is shared by the whole process. The status text is composed during the call, so
  // English can be restored at once and the Indonesian text still stands.
  set_language(Language::Indonesian);
  app.save_document(1);
  set_language(Language::English);
  EXPECT_TRUE(app.tabs[0].saving);
  EXPECT_EQ(app.status_text, "Menyimpan a.pdf…");
  reply::Saved saved = h.expect<reply::Saved>();
  EXPECT_TRUE(saved.in_place);
  EXPECT_EQ(saved.path, path);
  EXPECT_EQ(saved.error, std::nullopt);
}

TEST(Tabs, InvalidUtf8PathOpensButTheListIsNotWritten) {
  AppHarness h;
  AppState& app = h.create({h.dir.file("ok.pdf")});
  const std::string before = read_file(h.settings_file("terakhir.json"));
  app.open_document(h.dir.file("bad\xff.pdf"));
  EXPECT_EQ(app.tabs.back().title, "bad\uFFFD.pdf");
  // The list in memory takes the path that the file cannot hold.
  EXPECT_EQ(app.recent_files.size(), 2u);
  EXPECT_EQ(read_file(h.settings_file("terakhir.json")), before);
}

class SaveCopyTest : public AppFixture {
 protected:
  // Runs frames until the status text begins with the prefix, since the result of a copy arrives
  // in a later frame.
  bool status_starts_with(const std::string& prefix) {
    return frames_until([&] { return app_->status_text.starts_with(prefix); });
  }
};

TEST_F(SaveCopyTest, TheDocumentsOwnFileIsKnownByIdentityNotBySpelling) {
  const std::string path = pdf("own.pdf");
  std::filesystem::create_directory(dir_.file("sub"));
  // The link's relative target is resolved from the link's own folder, not from the current one.
  std::filesystem::create_symlink("own.pdf", dir_.file("alias.pdf"));
  DocumentTab& tab = open_ready(dir_.file("alias.pdf"));  // opened through the link
  const std::string original = read_file(path);
  const std::filesystem::path old_folder = std::filesystem::current_path();
  // Makes the bare name "own.pdf" below lead to the document. The current folder belongs to the
  // whole process, so it is put back after the loop.
  std::filesystem::current_path(dir_.path());
  // Comparing spellings would not be enough: same_path does not resolve ".." or links, so the file
  // itself has to be recognised.
  for (const std::string& same : {path, dir_.file("sub/../own.pdf"), dir_.file("alias.pdf"), std::string("own.pdf"),
                                  dir_.file("/own.pdf")}) {
    // Without this, the message of the previous round would satisfy the check.
    app_->status_text.clear();
    app_->save_copy(tab.doc_id, same);
    EXPECT_EQ(app_->status_text,
              "That is the same file — no copy was made. To write the marks into it, use Save (Ctrl+S).")
        << same;
  }
  std::filesystem::current_path(old_folder);
  EXPECT_EQ(read_file(path), original);

  // Another letter case is another file here.
  app_->save_copy(tab.doc_id, dir_.file("OWN.pdf"));
  EXPECT_TRUE(status_starts_with("Copy saved: ")) << app_->status_text;
  EXPECT_EQ(read_file(dir_.file("OWN.pdf")), original);
}

TEST_F(SaveCopyTest, AnUnchangedDocumentIsCopiedAsAFileAndReportedInALaterFrame) {
  const std::string path = pdf("doc.pdf");
  ::chmod(path.c_str(), 0640);
  DocumentTab& tab = open_ready(path);
  const std::string original = read_file(path);

  // Over an existing file: replaced whole, with the document's permission bits.
  const std::string target = dir_.file("target.pdf");
  write_file(target, "an older copy");
  app_->save_copy(tab.doc_id, target);
  ASSERT_TRUE(status_starts_with("Copy saved: ")) << app_->status_text;
  EXPECT_EQ(app_->status_text, "Copy saved: " + target);
  EXPECT_EQ(read_file(target), original);
  // Zeroed, so that a failing stat leaves mode 0 and the comparison below fails.
  struct stat st {};
  ::stat(target.c_str(), &st);
  // The mask drops the file type and keeps the permission and special bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  set_language(Language::Indonesian);
  // The missing folder is not created. Indonesian stays set until the failure has been reported,
  // as that text is composed in a later frame; the system's reason remains in English.
  app_->save_copy(tab.doc_id, dir_.file("no/such/folder/x.pdf"));
  EXPECT_TRUE(status_starts_with("Gagal menyimpan salinan: ")) << app_->status_text;
  EXPECT_EQ(app_->status_text, "Gagal menyimpan salinan: No such file or directory");
  set_language(Language::English);

  // With unsaved marks the engine writes the copy; the tab stays unsaved.
  tab.dirty = true;
  const std::string marked = dir_.file("marked.pdf");
  app_->save_copy(tab.doc_id, marked);
  EXPECT_EQ(app_->status_text, "Saving a copy with the marks…");
  EXPECT_TRUE(frames_until([&] { return std::filesystem::exists(marked); }));
  EXPECT_TRUE(app_->tabs[0].dirty);
  // After finished and failed copies alike, no file with this marker in its name may remain in the
  // folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().find(".quillora-"), std::string::npos) << entry.path();
}
