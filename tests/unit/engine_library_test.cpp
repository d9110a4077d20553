#include <fcntl.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "pdf/document.h"
#include "pdf/engine_image.h"
#include "pdf/engine_library.h"
#include "platform/folders.h"
#include "support/harness.h"
#include "support/pdf_writer.h"

using namespace testing_support;

namespace {
const std::string kImage = "a small stand-in for the engine image";
std::span<const unsigned char> image_bytes(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}
ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}
// The names in a folder, sorted; a temporary file of any name shows here.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}
const std::vector<std::string> kOnlyTheLibrary{"libpdfium-7834.so"};
}  // namespace

TEST(EngineLibrary, EmbeddedImageIsThePinnedLibrary) {
  EXPECT_EQ(engine_image().size(), 7659888u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(engine_image().data()), 4), "\x7f" "ELF");
}

TEST(EngineLibrary, WritesMissingFileAndLeavesIdenticalOneAlone) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  const std::string library = dir.file("local/Quillora/libpdfium-7834.so");

  auto first = prepare_engine_library(image_bytes(kImage));
  ASSERT_TRUE(first) << first.error().to_string();
  EXPECT_EQ(first->path(), library);
  EXPECT_EQ(read_file(library), kImage);
  EXPECT_EQ(names_in(dir.file("local/Quillora")), kOnlyTheLibrary);

  const ino_t before = inode_of(library);
  ASSERT_TRUE(prepare_engine_library(image_bytes(kImage)));
  EXPECT_EQ(inode_of(library), before) << "an identical file must not be rewritten";
  EXPECT_EQ(names_in(dir.file("local/Quillora")), kOnlyTheLibrary);
}

TEST(EngineLibrary, ReplacesFileThatDiffersInOneByteOrInLength) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  const std::string library = dir.file("local/Quillora/libpdfium-7834.so");
  for (std::string stale : {std::string(kImage).replace(5, 1, "X"), kImage + "!", kImage.substr(1), std::string()}) {
    std::filesystem::create_directories(dir.file("local/Quillora"));
    std::filesystem::remove(library);
    // The empty case plants a FIFO, which must not block the compare.
    if (stale.empty())
      ASSERT_EQ(::mkfifo(library.c_str(), 0600), 0);
    else
      write_file(library, stale);
    const ino_t before = inode_of(library);
    ASSERT_TRUE(prepare_engine_library(image_bytes(kImage)));
    EXPECT_EQ(read_file(library), kImage);
    EXPECT_NE(inode_of(library), before) << "replaced through a temporary file";
    EXPECT_EQ(names_in(dir.file("local/Quillora")), kOnlyTheLibrary);
  }
}

TEST(EngineLibrary, FolderThatCannotBeMadeNamesTheStep) {
  TempDir dir;
  write_file(dir.file("blocker"), "a file where a folder must be");
  ScopedEnv local("LOCALAPPDATA", dir.file("blocker"));
  auto result = prepare_engine_library(image_bytes(kImage));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "membuat folder Quillora: Not a directory");
}

// A file-size limit makes the write fail the way a full disk would; the
// partial temporary file goes and the old library stays as it was.
TEST(EngineLibrary, TemporaryFileThatCannotBeWrittenNamesTheStep) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  std::filesystem::create_directories(dir.file("local/Quillora"));
  write_file(dir.file("local/Quillora/libpdfium-7834.so"), "old");

  struct rlimit old_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  small.rlim_cur = 10;
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = prepare_engine_library(image_bytes(kImage));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "menulis pdfium.dll: File too large");
  EXPECT_EQ(names_in(dir.file("local/Quillora")), kOnlyTheLibrary);
  EXPECT_EQ(read_file(dir.file("local/Quillora/libpdfium-7834.so")), "old");
}

TEST(EngineLibrary, FolderFallsBackThroughXdgAndTemporaryFolder) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", std::nullopt);
  {
    ScopedEnv xdg("XDG_DATA_HOME", dir.file("xdg"));
    EXPECT_EQ(engine_library_folder(), dir.file("xdg/Quillora"));
  }
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  {
    ScopedEnv home("HOME", dir.file("home"));
    EXPECT_EQ(engine_library_folder(), dir.file("home/.local/share/Quillora"));
  }
  ScopedEnv home("HOME", std::nullopt);
  ScopedEnv tmp("TMPDIR", dir.path());
  EXPECT_EQ(engine_library_folder(), dir.file("Quillora"));
  auto prepared = prepare_engine_library(image_bytes(kImage));
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->path(), dir.file("Quillora/libpdfium-7834.so"));
}

// An empty or relative value would put the files in the working folder.
TEST(Folders, EmptyOrRelativeVariablesCountAsUnset) {
  TempDir dir;
  ScopedEnv home("HOME", dir.file("home"));
  for (const char* bad : {"", "relative/folder", "."}) {
    SCOPED_TRACE(std::string("value '") + bad + "'");
    {
      ScopedEnv windows_local("LOCALAPPDATA", bad);
      ScopedEnv xdg_data("XDG_DATA_HOME", dir.file("data"));
      ScopedEnv windows_roaming("APPDATA", bad);
      ScopedEnv xdg_config("XDG_CONFIG_HOME", dir.file("config"));
      EXPECT_EQ(local_folder(), dir.file("data/Quillora"));
      EXPECT_EQ(settings_folder(), dir.file("config/Quillora"));
    }
    ScopedEnv windows_local("LOCALAPPDATA", std::nullopt);
    ScopedEnv xdg_data("XDG_DATA_HOME", bad);
    ScopedEnv windows_roaming("APPDATA", std::nullopt);
    ScopedEnv xdg_config("XDG_CONFIG_HOME", bad);
    EXPECT_EQ(local_folder(), dir.file("home/.local/share/Quillora"));
    EXPECT_EQ(settings_folder(), dir.file("home/.config/Quillora"));
  }
}

// An empty or relative HOME would put the files in the working folder: the
// home folder is then the password database's. Without HOME there is none.
TEST(Folders, AnEmptyOrRelativeHomeGivesWayToThePasswordDatabase) {
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  ASSERT_EQ(user->pw_dir[0], '/') << "the test needs an absolute home folder in the password database";
  const std::string home = user->pw_dir;
  ScopedEnv windows_local("LOCALAPPDATA", std::nullopt), xdg_data("XDG_DATA_HOME", std::nullopt);
  ScopedEnv windows_roaming("APPDATA", std::nullopt), xdg_config("XDG_CONFIG_HOME", std::nullopt);
  for (const char* bad : {"", "relative/folder", "."}) {
    SCOPED_TRACE(std::string("HOME '") + bad + "'");
    ScopedEnv set("HOME", bad);
    EXPECT_EQ(settings_folder(), join_path(home, ".config/Quillora"));
    EXPECT_EQ(local_folder(), join_path(home, ".local/share/Quillora"));
  }
  ScopedEnv unset("HOME", std::nullopt);
  EXPECT_EQ(settings_folder(), std::nullopt);
  EXPECT_EQ(local_folder(), std::nullopt);
}

// Someone else who may create or swap files in the folder could swap the
// library between the compare and the load: such a folder is refused, and
// nothing is written into it.
TEST(EngineLibrary, RefusesAFolderOfAnotherUserOrWritableByOthers) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  const std::string folder = dir.file("local/Quillora");
  std::filesystem::create_directories(folder);
  const std::string refused =
      "folder Quillora di " + folder + " bukan milik pengguna ini atau dapat ditulis pengguna lain";
  for (mode_t mode : {0775, 0757, 01777}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    auto result = prepare_engine_library(image_bytes(kImage));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), refused);
    EXPECT_TRUE(names_in(folder).empty());
  }
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  if (::geteuid() == 0) {  // only root can give a folder away
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    auto result = prepare_engine_library(image_bytes(kImage));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), refused);
    ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
  }
  EXPECT_TRUE(prepare_engine_library(image_bytes(kImage))) << "a folder of our own with mode 0700 is used";
}

// What is loaded is the file that was compared, even when the path names
// another file by the time the loader runs.
TEST(EngineLibrary, LoadsTheComparedFileNotWhatThePathNamesLater) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  auto prepared = prepare_engine_library(engine_image());
  ASSERT_TRUE(prepared) << prepared.error().to_string();
  write_file(dir.file("local/swapped"), "not a library at all");
  std::filesystem::rename(dir.file("local/swapped"), prepared->path());

  auto loaded = load_engine_library(*prepared);
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_NE((*loaded)->FPDF_GetPageCount, nullptr);
  release_engine_library();
}

TEST(EngineLibrary, LoadRefusesFilesThatAreNoLibrary) {
  TempDir dir;
  write_file(dir.file("not-a-library.so"), "plain text");
  // The loader knows what it loaded by the descriptor's name: in a process
  // where an earlier test loaded the engine through a low descriptor, the
  // same number would give that library back. This one has a number of its own.
  const int low = ::open(dir.file("not-a-library.so").c_str(), O_RDONLY | O_CLOEXEC);
  const int fd = ::fcntl(low, F_DUPFD_CLOEXEC, 900);
  ::close(low);
  ASSERT_GE(fd, 900);
  PreparedLibrary file(dir.file("not-a-library.so"), fd);
  auto loaded = load_engine_library(file);
  if (loaded) release_engine_library();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().chain().front(), "memuat PDFium");
  // The message names the file, not the descriptor it was loaded through.
  EXPECT_TRUE(loaded.error().to_string().starts_with("memuat PDFium: " + dir.file("not-a-library.so")))
      << loaded.error().to_string();
}

// A desktop starts one copy per file when several PDFs are opened at once:
// eight copies prepare and load against one empty folder at the same moment.
// Each copy is its own process, because a process loads the engine once.
TEST(EngineLibrary, CopiesStartingTogetherAllLoad) {
  constexpr int kCopies = 8;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    TempDir dir;
    ScopedEnv local("LOCALAPPDATA", dir.file("local"));
    const std::string pdf = testpdf::write(dir.file("a.pdf"), testpdf::numbered_pages(3));
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> copies;
    for (int i = 0; i < kCopies; ++i) {
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(go[1]);
        char start;
        (void)::read(go[0], &start, 1);  // returns when the parent closes its end
        auto prepared = prepare_engine_library(engine_image());
        if (!prepared) ::_exit(10);
        if (!load_engine_library(*prepared)) ::_exit(11);
        auto file = DocumentFile::open(pdf);
        if (!file) ::_exit(12);
        auto document = load_document(std::move(*file), std::nullopt);
        ::_exit(document && page_count((*document)->handle()) == 3 ? 0 : 13);
      }
      copies.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);  // all start now
    for (pid_t pid : copies) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status)) << "copy killed by signal " << WTERMSIG(status);
      if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10 prepare, 11 load, 12 open the file, 13 load the document";
      }
    }
    EXPECT_EQ(names_in(dir.file("local/Quillora")), kOnlyTheLibrary);
    const std::string written = read_file(dir.file("local/Quillora/libpdfium-7834.so"));
    EXPECT_TRUE(written.size() == engine_image().size() &&
                std::memcmp(written.data(), engine_image().data(), written.size()) == 0);
  }
}

// The library path is taken by a folder: the rename fails and the file there
// cannot be read, so the worker reports the in-use text once and answers nothing.
TEST(EngineWorkerStart, LibraryPathInUseFailsOnceAndIgnoresCommands) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  std::filesystem::create_directories(dir.file("local/Quillora/libpdfium-7834.so/inside"));
  auto client = start_engine_worker({});
  ASSERT_TRUE(client);
  auto first = client->replies.recv_timeout(std::chrono::seconds(20));
  ASSERT_TRUE(first.value);
  auto* failed = std::get_if<reply::EngineFailed>(&*first.value);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->message,
            "pdfium.dll di " + dir.file("local/Quillora/libpdfium-7834.so") + " sedang dipakai dan berbeda versi");
  EXPECT_EQ(names_in(dir.file("local/Quillora")), kOnlyTheLibrary) << "the temporary file is gone";

  // The worker has ended: commands vanish without an error or a reply.
  client->send_engine_command(cmd::Open{1, std::nullopt, "/nonexistent.pdf"});
  client->send_engine_command(cmd::Save{true, 1, "/nonexistent.pdf"});
  auto after = client->replies.recv_timeout(std::chrono::seconds(5));
  EXPECT_FALSE(after.value);
  EXPECT_TRUE(after.disconnected);
}

TEST(EngineWorkerStart, FolderFailureReachesTheUserInterface) {
  TempDir dir;
  write_file(dir.file("blocker"), "x");
  ScopedEnv local("LOCALAPPDATA", dir.file("blocker"));
  auto client = start_engine_worker({});
  ASSERT_TRUE(client);
  auto first = client->replies.recv_timeout(std::chrono::seconds(20));
  ASSERT_TRUE(first.value);
  ASSERT_TRUE(std::holds_alternative<reply::EngineFailed>(*first.value));
  EXPECT_EQ(std::get<reply::EngineFailed>(*first.value).message, "membuat folder Quillora: Not a directory");
}

// Only the thread that loaded the engine may call it; the check is on in
// every build, the tests' included.
TEST(EngineLibraryDeathTest, AnotherThreadCallingTheEngineEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        InlineWorker engine;
        std::thread([] { pdfium().FPDF_GetLastError(); }).join();
      },
      "");
}
