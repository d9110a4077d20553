#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "pdf/engine_image.h"
#include "pdf/engine_library.h"
#include "support/harness.h"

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
}  // namespace

TEST(EngineLibrary, EmbeddedImageIsThePinnedLibrary) {
  EXPECT_EQ(engine_image().size(), 7659888u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(engine_image().data()), 4), "\x7f" "ELF");
}

TEST(EngineLibrary, WritesMissingFileAndLeavesIdenticalOneAlone) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  const std::string library = dir.file("local/Quillora/libpdfium-7834.so");
  const std::string temporary = dir.file("local/Quillora/libpdfium-7834.tmp");

  auto first = prepare_engine_library(image_bytes(kImage));
  ASSERT_TRUE(first) << first.error().to_string();
  EXPECT_EQ(*first, library);
  EXPECT_EQ(read_file(library), kImage);
  EXPECT_FALSE(std::filesystem::exists(temporary));

  const ino_t before = inode_of(library);
  ASSERT_TRUE(prepare_engine_library(image_bytes(kImage)));
  EXPECT_EQ(inode_of(library), before) << "an identical file must not be rewritten";
  EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST(EngineLibrary, ReplacesFileThatDiffersInOneByteOrInLength) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  const std::string library = dir.file("local/Quillora/libpdfium-7834.so");
  for (std::string stale : {std::string(kImage).replace(5, 1, "X"), kImage + "!", kImage.substr(1)}) {
    std::filesystem::create_directories(dir.file("local/Quillora"));
    write_file(library, stale);
    const ino_t before = inode_of(library);
    ASSERT_TRUE(prepare_engine_library(image_bytes(kImage)));
    EXPECT_EQ(read_file(library), kImage);
    EXPECT_NE(inode_of(library), before) << "replaced through the temporary file";
    EXPECT_FALSE(std::filesystem::exists(dir.file("local/Quillora/libpdfium-7834.tmp")));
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

TEST(EngineLibrary, TemporaryFileThatCannotBeWrittenNamesTheStep) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  std::filesystem::create_directories(dir.file("local/Quillora/libpdfium-7834.tmp"));
  auto result = prepare_engine_library(image_bytes(kImage));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "menulis pdfium.dll: Is a directory");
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
  auto path = prepare_engine_library(image_bytes(kImage));
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir.file("Quillora/libpdfium-7834.so"));
}

TEST(EngineLibrary, LoadRefusesFilesThatAreNoLibrary) {
  TempDir dir;
  write_file(dir.file("not-a-library.so"), "plain text");
  auto loaded = load_engine_library(dir.file("not-a-library.so"));
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().chain().front(), "memuat PDFium");
  EXPECT_FALSE(load_engine_library(std::string("a\0b", 3)));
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
  EXPECT_FALSE(std::filesystem::exists(dir.file("local/Quillora/libpdfium-7834.tmp")));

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
