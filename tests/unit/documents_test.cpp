#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "pdf/document.h"
#include "pdf/engine_worker.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "text.h"

using namespace testing_support;

namespace {

// Encrypts a PDF with qpdf (AES-256): user password "secret", owner "owner".
std::string encrypted_copy(const std::string& plain, const std::string& out, const std::string& user = "secret") {
  const std::string command =
      "qpdf --encrypt '" + user + "' owner 256 -- '" + plain + "' '" + out + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "qpdf failed: " << command;
  return out;
}

testpdf::OutlineNode chain(int depth) {
  testpdf::OutlineNode node{"level " + std::to_string(depth), 0, {}};
  if (depth < 39) node.children.push_back(chain(depth + 1));
  return node;
}

// Open descriptors of this process whose file has been deleted.
int deleted_open_files() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (!ec && target.ends_with(" (deleted)")) ++count;
  }
  return count;
}

// Temporary files of a save left anywhere under the folder.
std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".quillora-") != std::string::npos && !entry.is_symlink()) found.push_back(name);
  }
  return found;
}

// Writes that would make a file bigger than the limit fail with EFBIG, as
// they fail with ENOSPC on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : old_signal_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_signal_);
  }

 private:
  void (*old_signal_)(int);
  rlimit old_{};
};

mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace

TEST(Documents, OpensPageSizesAndInfo) {
  Worker worker;
  testpdf::Document doc = testpdf::numbered_pages(3);
  doc.pages[1].width = 595.28f;
  doc.pages[1].height = 841.89f;
  doc.info["Title"] = "  Annual report  ";
  doc.info["Author"] = "   ";
  doc.info["Producer"] = "Quillora tests";
  const std::string path = testpdf::write(worker.dir.file("a.pdf"), doc);
  reply::Opened opened = worker.open(1, path);
  ASSERT_EQ(opened.page_sizes.size(), 3u);
  EXPECT_EQ(opened.page_sizes[0], (PageSize{612, 792}));
  EXPECT_NEAR(opened.page_sizes[1].width, 595.28f, 0.01);
  EXPECT_EQ(opened.info.title, "Annual report");
  EXPECT_EQ(opened.info.author, std::nullopt);
  EXPECT_EQ(opened.info.producer, "Quillora tests");
  EXPECT_EQ(opened.info.subject, std::nullopt);
  EXPECT_EQ(opened.form_kind, FormKind::None);
  EXPECT_EQ(opened.doc, 1u);
  EXPECT_TRUE(worker.repainted(1)) << "every reply asks for a repaint";
}

TEST(Documents, PasswordsMissingWrongEmptyAndRight) {
  Worker worker;
  const std::string plain = testpdf::write(worker.dir.file("plain.pdf"), testpdf::numbered_pages(2));
  const std::string locked = encrypted_copy(plain, worker.dir.file("locked.pdf"));

  struct Case {
    std::optional<std::string> password;
    bool was_given;
  };
  for (const Case& c : {Case{std::nullopt, false}, Case{"wrong", true}, Case{"", true}}) {
    worker.send(cmd::Open{1, c.password, locked});
    auto need = worker.expect<reply::NeedPassword>();
    EXPECT_EQ(need.path, locked);
    EXPECT_EQ(need.doc, 1u);
    EXPECT_EQ(need.password_was_given, c.was_given) << c.password.value_or("<none>");
  }
  EXPECT_EQ(worker.open(1, locked, "secret").page_sizes.size(), 2u);

  // The kept password lets Save reload the document it rewrote.
  worker.send(cmd::Save{true, 1, locked});
  EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
  worker.send(cmd::Save{false, 1, worker.dir.file("copy.pdf")});
  EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
}

TEST(Documents, MissingFileAndNonPdfFail) {
  Worker worker;
  const std::string missing = worker.dir.file("missing.pdf");
  worker.send(cmd::Open{1, std::nullopt, missing});
  auto failed = worker.expect<reply::OpenFailed>();
  EXPECT_EQ(failed.message, missing + ": No such file or directory");
  // The message is text even when the name is not UTF-8.
  worker.send(cmd::Open{3, std::nullopt, worker.dir.file("gone\xff.pdf")});
  EXPECT_EQ(worker.expect<reply::OpenFailed>().message,
            worker.dir.file("gone\uFFFD.pdf") + ": No such file or directory");
  // A folder (dropped on the window, say) cannot be opened as a file.
  std::filesystem::create_directory(worker.dir.file("folder.pdf"));
  worker.send(cmd::Open{4, std::nullopt, worker.dir.file("folder.pdf")});
  EXPECT_EQ(worker.expect<reply::OpenFailed>().message, worker.dir.file("folder.pdf") + ": Is a directory");

  write_file(worker.dir.file("notes.pdf"), "just some text, no PDF at all\n");
  worker.send(cmd::Open{2, std::nullopt, worker.dir.file("notes.pdf")});
  EXPECT_EQ(worker.expect<reply::OpenFailed>().message, "This file is not a PDF, or it is damaged.");
  set_language(Language::Indonesian);
  worker.send(cmd::Open{2, std::nullopt, worker.dir.file("notes.pdf")});
  EXPECT_EQ(worker.expect<reply::OpenFailed>().message, "Berkas ini bukan PDF, atau rusak.");
  set_language(Language::English);
}

// Opening a FIFO would wait for a writer and freeze every tab; a device is no
// document either. Both fail like a file that cannot be opened, at once.
TEST(Documents, OnlyRegularFilesOpen) {
  Worker worker;
  const std::string fifo = worker.dir.file("pipe.pdf");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero")}) {
    worker.send(cmd::Open{1, std::nullopt, path});
    EXPECT_EQ(worker.expect<reply::OpenFailed>().message, path + ": not a regular file");
  }
  set_language(Language::Indonesian);
  worker.send(cmd::Open{1, std::nullopt, fifo});
  EXPECT_EQ(worker.expect<reply::OpenFailed>().message, fifo + ": bukan berkas biasa");
  set_language(Language::English);
  // A link to a regular file is a regular file.
  const std::string real = testpdf::write(worker.dir.file("real.pdf"), testpdf::numbered_pages(2));
  std::filesystem::create_symlink(real, worker.dir.file("link.pdf"));
  EXPECT_EQ(worker.open(1, worker.dir.file("link.pdf")).page_sizes.size(), 2u);
}

// Page indices are 16 bits: a longer document shows its first 65,535 pages
// rather than wrapping to a handful (65,536 pages used to open as none), and
// a bookmark beyond them holds at 65,535 instead of pointing near the start.
TEST(Documents, PageCountAndBookmarkPagesHoldAt65535) {
  Worker worker;
  write_file(worker.dir.file("long.pdf"), testpdf::build_many_pages(65'537, {65'536, 65'534, 3}));
  reply::Opened opened = worker.open(1, worker.dir.file("long.pdf"));
  EXPECT_EQ(opened.page_sizes.size(), 65'535u);
  ASSERT_EQ(opened.outline.size(), 3u);
  EXPECT_EQ(opened.outline[0].page, 65'535);
  EXPECT_EQ(opened.outline[1].page, 65'534);
  EXPECT_EQ(opened.outline[2].page, 3);
  // The last page shown is there to render.
  worker.send(cmd::RenderPage{RenderKind::Thumbnail, 65'534, 0, 50, 1, 0});
  EXPECT_EQ(worker.expect<reply::Rendered>().page, 65'534);
}

// Open reads each page's size from its page dictionary; loading every page
// gives the same sizes, bit for bit, and ends the list at the same page.
TEST(Documents, PageSizesAreThoseOfTheLoadedPages) {
  InlineWorker engine;
  const std::string inherited_and_own = testpdf::build_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 8 0 R 9 0 R 10 0 R 11 0 R] /Count 8 /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 2 0 R >>",  // the inherited box
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300.5 144.25] /Rotate 90 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [-10 -20 590 400] /CropBox [50 60 250.75 360] >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R] /Count 1 /Rotate 270 >>",
      "<< /Type /Page /Parent 6 0 R /MediaBox [0 0 400 300.3] >>",  // turned by its parent
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 200] /UserUnit 2.5 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 500] /CropBox [-100 -100 2000 2000] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [612 792 0 0] /Rotate -90 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0.001 14400.5] /Rotate 45 >>",
  });
  // The second kid names an object the file does not have.
  const std::string missing_page = testpdf::build_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 40 0 R 4 0 R] /Count 3 /MediaBox [0 0 200 300] >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
  });
  const struct {
    const char* name;
    std::string bytes;
    std::size_t pages;
  } cases[] = {
      {"sizes", inherited_and_own, 8},
      {"missing", missing_page, 1},
      {"long", testpdf::build_many_pages(65'537, {}), 65'535},
  };
  DocId doc = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = engine.dir.file(std::string(c.name) + ".pdf");
    write_file(path, c.bytes);
    std::vector<EngineCommand> open;
    open.push_back(cmd::Open{doc, std::nullopt, path});
    engine.run_batch(std::move(open));
    std::vector<EngineReply> replies = engine.take_replies();
    ASSERT_EQ(replies.size(), 1u);
    const auto* opened = std::get_if<reply::Opened>(&replies[0]);
    ASSERT_NE(opened, nullptr);

    // Every page loaded, as long as one loads.
    std::vector<PageSize> loaded;
    FPDF_DOCUMENT document = engine.worker->find(doc)->handle();
    for (std::uint16_t index = 0; index < page_count(document); ++index) {
      PageHandle page = load_page(document, index);
      if (!page) break;
      loaded.push_back({pdfium().FPDF_GetPageWidthF(page.get()), pdfium().FPDF_GetPageHeightF(page.get())});
    }
    EXPECT_EQ(loaded.size(), c.pages);
    ASSERT_EQ(opened->page_sizes.size(), loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) {
      const PageSize& read = opened->page_sizes[i];
      if (std::bit_cast<std::uint32_t>(read.width) != std::bit_cast<std::uint32_t>(loaded[i].width) ||
          std::bit_cast<std::uint32_t>(read.height) != std::bit_cast<std::uint32_t>(loaded[i].height))
        ADD_FAILURE() << "page " << i << ": read " << read.width << " x " << read.height << ", loaded "
                      << loaded[i].width << " x " << loaded[i].height;
    }
    ++doc;
  }
}

TEST(Documents, OpenFailureKeepsAnEarlierDocumentOfTheSameId) {
  Worker worker;
  const std::string good = testpdf::write(worker.dir.file("good.pdf"), testpdf::numbered_pages(1));
  worker.open(1, good);
  worker.send(cmd::Open{1, std::nullopt, worker.dir.file("missing.pdf")});
  worker.expect<reply::OpenFailed>();
  worker.send(cmd::Save{false, 1, worker.dir.file("copy.pdf")});
  EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
}

TEST(Documents, OutlineIsCutBelowDepth32AndAt5000Entries) {
  Worker worker;
  testpdf::Document deep = testpdf::numbered_pages(1);
  deep.outline.push_back(chain(0));
  deep.outline.push_back({"no destination", -1, {}});
  reply::Opened opened = worker.open(1, testpdf::write(worker.dir.file("deep.pdf"), deep));
  ASSERT_EQ(opened.outline.size(), 34u);
  for (std::uint64_t depth = 0; depth <= 32; ++depth) {
    EXPECT_EQ(opened.outline[depth].depth, depth);
    EXPECT_EQ(opened.outline[depth].title, "level " + std::to_string(depth));
    EXPECT_EQ(opened.outline[depth].page, 0);
  }
  EXPECT_EQ(opened.outline[33], (OutlineEntry{"no destination", 0, std::nullopt}));

  // 6,000 bookmarks: 3,000 parents with one child each; depth-first order.
  testpdf::Document wide = testpdf::numbered_pages(2);
  for (int i = 0; i < 3000; ++i)
    wide.outline.push_back({"p" + std::to_string(i), 0, {{"c" + std::to_string(i), 1, {}}}});
  opened = worker.open(2, testpdf::write(worker.dir.file("wide.pdf"), wide));
  ASSERT_EQ(opened.outline.size(), 5000u);
  EXPECT_EQ(opened.outline[0].title, "p0");
  EXPECT_EQ(opened.outline[1], (OutlineEntry{"c0", 1, 1}));
  EXPECT_EQ(opened.outline[4999].title, "c2499");
}

TEST(Documents, LoopingOutlinesListEachEntryOnceInItsFirstPlace) {
  Worker worker;
  // C's next sibling is A again; B2's first child is B, its own parent, and
  // C is its own first child.
  const std::string looping = testpdf::build_objects({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Type /Outlines /First 5 0 R /Last 7 0 R >>",
      "<< /Title (A) /Parent 4 0 R /Next 6 0 R /Dest [3 0 R /Fit] >>",
      "<< /Title (B) /Parent 4 0 R /Prev 5 0 R /Next 7 0 R /First 8 0 R /Last 9 0 R >>",
      "<< /Title (C) /Parent 4 0 R /Prev 6 0 R /Next 5 0 R /First 7 0 R >>",
      "<< /Title (B1) /Parent 6 0 R /Next 9 0 R >>",
      "<< /Title (B2) /Parent 6 0 R /Prev 8 0 R /First 6 0 R >>",
  });
  const std::string path = worker.dir.file("looping.pdf");
  write_file(path, looping);
  reply::Opened opened = worker.open(1, path);
  EXPECT_EQ(opened.outline, (std::vector<OutlineEntry>{{"A", 0, 0},
                                                       {"B", 0, std::nullopt},
                                                       {"B1", 1, std::nullopt},
                                                       {"B2", 1, std::nullopt},
                                                       {"C", 0, std::nullopt}}));
}

TEST(Documents, SaveInPlaceWritesReloadsAndKeepsOwnerAndPermissions) {
  Worker worker;
  const std::string path = testpdf::write(worker.dir.file("private.pdf"), testpdf::numbered_pages(2));
  ::chmod(path.c_str(), 0640);
  // Only a privileged process can keep another user's ownership.
  const bool privileged = ::geteuid() == 0;
  if (privileged) {
    ASSERT_EQ(::chown(path.c_str(), 1234, 4321), 0);
  }
  worker.open(1, path);
  const int deleted_before = deleted_open_files();

  worker.send(cmd::Save{true, 1, path});
  auto saved = worker.expect<reply::Saved>();
  EXPECT_EQ(saved.error, std::nullopt);
  EXPECT_TRUE(saved.in_place);
  EXPECT_EQ(leftovers(worker.dir.path()), std::vector<std::string>{});
  EXPECT_EQ(mode_of(path), 0640u) << "a private document stays private";
  if (privileged) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 4321u);
  }
  EXPECT_TRUE(read_file(path).starts_with("%PDF"));
  // The document now reads the new file: the replaced file is no longer held open.
  EXPECT_EQ(deleted_open_files(), deleted_before);

  // Save a copy leaves the held document as it was; a new copy has the
  // default mode of a new file.
  const std::string copy = worker.dir.file("copy.pdf");
  worker.send(cmd::Save{false, 1, copy});
  saved = worker.expect<reply::Saved>();
  EXPECT_EQ(saved.error, std::nullopt);
  EXPECT_FALSE(saved.in_place);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(mode_of(copy), 0666u & ~mask);
  EXPECT_EQ(worker.open(2, copy).page_sizes.size(), 2u);
}

TEST(Documents, SaveThroughALinkWritesTheFileItNamesAndFollowsNoPlantedLink) {
  Worker worker;
  std::filesystem::create_directory(worker.dir.file("real"));
  const std::string real = testpdf::write(worker.dir.file("real/doc.pdf"), testpdf::numbered_pages(2));
  const std::string original = read_file(real);
  const std::string link = worker.dir.file("doc.pdf");
  std::filesystem::create_symlink("real/doc.pdf", link);
  // Links at the fixed temporary names an earlier build used, pointing at a
  // file the user cares about.
  const std::string victim = worker.dir.file("victim.txt");
  write_file(victim, "keep me");
  ::chmod(victim.c_str(), 0600);
  std::filesystem::create_symlink(victim, link + ".quillora-tmp");
  std::filesystem::create_symlink(victim, real + ".quillora-tmp");

  worker.open(1, link);
  worker.send(cmd::Save{true, 1, link});
  EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
  EXPECT_NE(read_file(real), original) << "the file it names holds the saved document";
  EXPECT_EQ(read_file(victim), "keep me");
  EXPECT_EQ(mode_of(victim), 0600u);
  EXPECT_TRUE(std::filesystem::is_symlink(link + ".quillora-tmp"));
  EXPECT_TRUE(std::filesystem::is_symlink(real + ".quillora-tmp"));

  // A copy onto a link replaces the file it names, too.
  const std::string target = testpdf::write(worker.dir.file("real/target.pdf"), testpdf::numbered_pages(5));
  std::filesystem::create_symlink(target, worker.dir.file("target-link.pdf"));
  worker.send(cmd::Save{false, 1, worker.dir.file("target-link.pdf")});
  EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(worker.dir.file("target-link.pdf")));
  EXPECT_EQ(worker.open(2, target).page_sizes.size(), 2u);

  // A file with a second hard link is replaced as a new file under the name
  // saved: the other name keeps the old content.
  const std::string twin = worker.dir.file("twin.pdf");
  std::filesystem::create_hard_link(real, twin);
  const std::string before = read_file(real);
  worker.send(cmd::Save{true, 1, link});
  EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
  EXPECT_EQ(read_file(twin), before);
  EXPECT_EQ(std::filesystem::hard_link_count(real), 1u);
}

TEST(Documents, SaveFailuresLeaveTheDocumentHeldAndTheOldFile) {
  Worker worker;
  const std::string path = testpdf::write(worker.dir.file("a.pdf"), testpdf::numbered_pages(3));
  const std::string original = read_file(path);
  worker.open(1, path);

  // A copy into a folder that does not exist.
  const std::string nowhere = worker.dir.file("no/such/folder/copy.pdf");
  worker.send(cmd::Save{false, 1, nowhere});
  EXPECT_EQ(worker.expect<reply::Saved>().error, nowhere + ": No such file or directory");
  worker.send(cmd::Save{false, 1, worker.dir.file("no\xff/copy.pdf")});
  EXPECT_EQ(worker.expect<reply::Saved>().error, worker.dir.file("no\uFFFD/copy.pdf") + ": No such file or directory");

  // The disk fills up while the engine writes (a file-size limit makes every
  // write past 100 bytes fail): the old files stay whole, no temporary stays.
  const std::string old_copy = worker.dir.file("copy.pdf");
  write_file(old_copy, "the previous copy");
  {
    FileSizeLimit full(100);
    worker.send(cmd::Save{true, 1, path});
    const std::string error = worker.expect<reply::Saved>().error.value_or("");
    EXPECT_TRUE(error.starts_with(path + ".quillora-") && error.ends_with(": File too large")) << error;
    worker.send(cmd::Save{false, 1, old_copy});
    EXPECT_EQ(worker.expect<reply::Saved>().error, old_copy + ": File too large");
  }
  EXPECT_EQ(read_file(path), original);
  EXPECT_EQ(read_file(old_copy), "the previous copy");
  EXPECT_EQ(leftovers(worker.dir.path()), std::vector<std::string>{});

  // A folder now stands at the document's path: it is not the file that was
  // opened, so nothing is written there.
  const std::string moved = worker.dir.file("moved.pdf");
  std::filesystem::rename(path, moved);
  std::filesystem::create_directories(path + "/inside");
  worker.send(cmd::Save{true, 1, path});
  const reply::Saved refused = worker.expect<reply::Saved>();
  EXPECT_TRUE(refused.file_changed);
  EXPECT_EQ(refused.error, "the file was changed by another program since it was opened");
  EXPECT_EQ(leftovers(worker.dir.path()), std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
  EXPECT_EQ(read_file(moved), original);

  // Still held and unchanged: a copy works.
  worker.send(cmd::Save{false, 1, old_copy});
  EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
  EXPECT_EQ(worker.open(2, old_copy).page_sizes.size(), 3u);
}

TEST(Documents, CopyOverItsOwnFileByAnotherSpellingKeepsTheDocumentReadable) {
  Worker worker;
  std::filesystem::create_directory(worker.dir.file("sub"));
  const std::string path = testpdf::write(worker.dir.file("a.pdf"), testpdf::numbered_pages(3));
  worker.open(1, path);
  worker.send(cmd::Save{false, 1, worker.dir.file("sub/../a.pdf")});
  EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
  EXPECT_EQ(leftovers(worker.dir.path()), std::vector<std::string>{});
  EXPECT_EQ(worker.open(2, path).page_sizes.size(), 3u) << "the file on disk is whole";
  // The held document still reads a whole file: saving it again works.
  worker.send(cmd::Save{false, 1, worker.dir.file("again.pdf")});
  EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
  EXPECT_EQ(worker.open(3, worker.dir.file("again.pdf")).page_sizes.size(), 3u);
}
