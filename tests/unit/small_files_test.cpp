/*
 * Checks how small files are read and replaced, using real files, links, FIFOs and folders in a
 * temporary folder. The first test builds each kind of path, reads it, asks whether it is refused
 * and then tries to write it. The second keeps two replacements of one file open together, commits
 * them in turn, and goes on to a replacement that is given up, a link without a target and a
 * missing folder. Folder listings taken along the way show whether a temporary was left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/durable_file.h"
#include "platform/whole_file.h"
#include "support/harness.h"

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// Sorted because a directory iterator gives entries in no set order, and the callers compare the
// result with a fixed list.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(SmallFiles, OnlyRegularFilesWithinTheLimitAreRead) {
  TempDir dir;
  struct Case {
    std::string name;
    std::function<void(const std::string&)> make;
    std::optional<std::size_t> size;  // none: refused or missing
    bool refused;
  };
  const std::vector<Case> cases = {
      {"missing", [](const std::string&) {}, std::nullopt, false},
      {"empty", [](const std::string& p) { write_file(p, ""); }, 0, false},
      {"at the limit", [](const std::string& p) { write_file(p, std::string(kSmallFileLimit, 'x')); },
       kSmallFileLimit, false},
      {"one byte more", [](const std::string& p) { write_file(p, std::string(kSmallFileLimit + 1, 'x')); },
       std::nullopt, true},
      {"link to a file", [&](const std::string& p) {
         // The target is made first and linked by a relative name, which resolves from the link's
         // own folder.
         write_file(dir.file("target"), "abc");
         std::filesystem::create_symlink("target", p);
       }, 3, false},
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, std::nullopt, true},
      {"link to dev-zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
       std::nullopt, true},
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, std::nullopt, true},
  };
  // The write comes last because it changes what the reads look at: after it, the missing file
  // would exist with 3 bytes.
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    c.make(path);
    const std::optional<std::string> bytes = read_whole_file(path);
    EXPECT_EQ(bytes ? std::optional(bytes->size()) : std::nullopt, c.size) << c.name;
    // A missing file and a refused one both read as none; this check tells them apart.
    EXPECT_EQ(is_refused_small_file(path), c.refused) << c.name;
    // A refused file is left as it is by a write.
    EXPECT_EQ(write_file_replacing(path, "new"), !c.refused) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo")));
  EXPECT_EQ(read_file(dir.file("target")), "new") << "written through the link";
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link to a file")));
}

TEST(SmallFiles, ReplacementsAtOnceEachWriteTheirOwnTemporary) {
  TempDir dir;
  const std::string path = dir.file("settings.json");
  write_file(path, "old");
  ::chmod(path.c_str(), 0604);
  // Two running copies save the same file at the same moment.
  auto first = FileReplacement::begin(path);
  // Both begin before either commits, so a shared temporary name would mix their bytes.
  auto second = FileReplacement::begin(path);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->temporary(), second->temporary());
  first->write("first, long text", 16);
  second->write("second", 6);
  EXPECT_TRUE(first->commit());
  EXPECT_EQ(read_file(path), "first, long text");
  // 6 bytes over 16: the later commit replaces the whole content, with no tail of the longer text.
  EXPECT_TRUE(second->commit());
  EXPECT_EQ(read_file(path), "second");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
  struct stat st {};
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0604u) << "the replaced file's mode is kept";

  // Given up before committing: the temporary goes, the file stays.
  {
    // No commit follows, so leaving this block destroys the replacement, which has to remove its
    // temporary.
    auto abandoned = FileReplacement::begin(path);
    ASSERT_TRUE(abandoned);
    abandoned->write("half", 4);
  }
  EXPECT_EQ(read_file(path), "second");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});

  // A link whose target does not exist yet: the target is made, the link kept.
  std::filesystem::create_symlink("later.json", dir.file("link.json"));
  EXPECT_TRUE(replace_file(dir.file("link.json"), "made"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.json")));
  EXPECT_EQ(read_file(dir.file("later.json")), "made");

  // A folder that does not exist: the temporary cannot be made, and its name says where.
  auto nowhere = replace_file(dir.file("none/x.json"), "x");
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().step, ReplaceError::Step::Write);
  EXPECT_EQ(nowhere.error().code, ENOENT);
  EXPECT_TRUE(nowhere.error().temporary.starts_with(dir.file("none/x.json.quillora-")));
}
