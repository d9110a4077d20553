// Hostile per-user files in place of settings.json, terakhir.json,
// posisi.json and quillora.ini: the program starts through its real start-up
// functions, saves everything it saves in a session, and either leaves the
// file as it was or replaces it only after saying so on the status line.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/positions.h"
#include "app/recent_files.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/user_files.h"
#include "platform/folders.h"
#include "platform/whole_file.h"
#include "support/app_harness.h"
#include "support/pdf_writer.h"

using namespace testing_support;

namespace {

struct UserFile {
  std::string name;
  std::string good;  // a text the program would read and use
  std::string invalid_utf8;
  std::string wrong_types;
  std::string deep;  // nested far past any file of ours
  TextCheck check;
  // The kinds of hostile text whose one bad entry is dropped alone, the rest kept.
  std::vector<std::string> dropped_alone;
};

const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

UserFileState whole(bool usable) { return usable ? UserFileState::Usable : UserFileState::Unusable; }
UserFileState ini_check(std::string_view text) { return whole(language_from_ini(text).has_value()); }
UserFileState settings_check(std::string_view text) { return whole(settings_text_usable(text)); }
UserFileState entries_check(bool read, std::size_t left_out) {
  if (!read) return UserFileState::Unusable;
  return left_out == 0 ? UserFileState::Usable : UserFileState::PartlyUsable;
}

const std::vector<UserFile>& user_files() {
  static const std::vector<UserFile> files = {
      {"settings.json", R"({"language": "id", "zoom": 2})", "{\"language\": \"id\", \"x\": \"\xff\"}",
       R"(["language", "id"])", R"({"language": "id", "x": )" + kDeep + "}", settings_check, {}},
      {"terakhir.json", R"(["/a.pdf", "/b.pdf"])", "[\"/a.pdf\", \"/\xff.pdf\"]", R"({"/a.pdf": 1})",
       R"(["/a.pdf", )" + kDeep + "]",
       [](std::string_view t) {
         const auto file = parse_recent_files(t);
         return entries_check(file.has_value(), file ? file->left_out : 0);
       },
       {"invalid UTF-8"}},
      {"posisi.json", R"({"/a.pdf":{"page":3,"zoom":1.25,"fit":"zoom","layout":"facing","at":1700000000}})",
       "{\"/\xff.pdf\":{\"page\":3,\"zoom\":1.25,\"fit\":\"zoom\",\"layout\":\"facing\",\"at\":1}}",
       R"({"/a.pdf":{"page":"3","zoom":1.25,"fit":"zoom","layout":"facing","at":1}})",
       R"({"/a.pdf": )" + kDeep + "}",
       [](std::string_view t) {
         const auto file = parse_positions(t);
         return entries_check(file.has_value(), file ? file->left_out : 0);
       },
       {"invalid UTF-8", "wrong types"}},
      {"quillora.ini", "[Quillora]\nlanguage = id\n", "language=id\n; \xff\n", "language=1\n", kDeep, ini_check, {}},
  };
  return files;
}

// What becomes of the file after a session that saves.
enum class Outcome {
  Kept,      // left exactly as it was, and start-up said it could not be read
  Replaced,  // replaced by a usable file, after start-up said so
  Dropped,   // its bad entry left out of the next save, after start-up said so
  Made,      // a link to nothing: its target is made, as for a missing file
};

struct Hostile {
  std::string name;
  std::function<void(const std::string& path, const UserFile& file, const std::string& scratch)> make;
  Outcome outcome;
};

void link(const std::string& target, const std::string& path) { std::filesystem::create_symlink(target, path); }

const std::vector<Hostile>& hostile_kinds() {
  static const std::vector<Hostile> kinds = {
      {"truncated", [](auto& p, auto& f, auto&) { write_file(p, f.good.substr(0, f.good.size() / 2)); },
       Outcome::Replaced},
      {"deeply nested", [](auto& p, auto& f, auto&) { write_file(p, f.deep); }, Outcome::Replaced},
      {"invalid UTF-8", [](auto& p, auto& f, auto&) { write_file(p, f.invalid_utf8); }, Outcome::Replaced},
      {"wrong types", [](auto& p, auto& f, auto&) { write_file(p, f.wrong_types); }, Outcome::Replaced},
      // A good text made 50 MB by trailing white space: too big to be ours.
      {"50 MB", [](auto& p, auto& f, auto&) { write_file(p, f.good + std::string(50u << 20, ' ')); },
       Outcome::Kept},
      {"a folder", [](auto& p, auto&, auto&) { std::filesystem::create_directory(p); }, Outcome::Kept},
      {"link to /dev/zero", [](auto& p, auto&, auto&) { link("/dev/zero", p); }, Outcome::Kept},
      {"link to a FIFO",
       [](auto& p, auto&, auto& scratch) {
         ASSERT_EQ(::mkfifo((scratch + "/fifo").c_str(), 0600), 0);
         link(scratch + "/fifo", p);
       },
       Outcome::Kept},
      // A regular file whose every read fails, as root too: the process's
      // own memory from address 0.
      {"unreadable", [](auto& p, auto&, auto&) { link("/proc/self/mem", p); }, Outcome::Kept},
      {"dangling link", [](auto& p, auto&, auto& scratch) { link(scratch + "/gone", p); }, Outcome::Made},
  };
  return kinds;
}

// What is at the path, links not followed and then followed: enough to see
// whether a save touched it.
std::string what_is_at(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "nothing";
  std::string out;
  if (S_ISLNK(st.st_mode)) {
    out = "link to " + std::filesystem::read_symlink(path).string() + ", ";
    if (::stat(path.c_str(), &st) != 0) return out + "nothing";
  }
  // The inode too: a replacing save renames a new file over the old one.
  out += "inode " + std::to_string(st.st_ino) + ", mode " + std::to_string(st.st_mode) + ", " +
         std::to_string(st.st_size) + " bytes";
  if (S_ISREG(st.st_mode) && st.st_size > 0) out += ", hash " + std::to_string(std::hash<std::string>{}(read_file(path)));
  return out;
}

// One session with the hostile file in place; failures name the file and the kind.
void run_session(const UserFile& file, const Hostile& kind) {
  SCOPED_TRACE(file.name + ", " + kind.name);
  const bool alone =
      std::find(file.dropped_alone.begin(), file.dropped_alone.end(), kind.name) != file.dropped_alone.end();
  const Outcome outcome = alone ? Outcome::Dropped : kind.outcome;
  AppHarness h;
  ScopedEnv language("LANGUAGE", std::nullopt), all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt);
  ScopedEnv lang("LANG", "C.UTF-8");
  create_folders(h.dir.file("roaming/Quillora"));
  create_folders(h.dir.file("scratch"));
  // quillora.ini lives beside the executable; here it has a folder of its own.
  const std::string ini = h.dir.file("program/quillora.ini");
  create_folders(h.dir.file("program"));
  const bool is_ini = file.name == "quillora.ini";
  const std::string path = is_ini ? ini : h.settings_file(file.name);
  kind.make(path, file, h.dir.file("scratch"));
  const std::string before = what_is_at(path);

  // Neither file gives a language: the system's (English here) is chosen.
  EXPECT_EQ(choose_language_from(settings_path(), ini), Language::English);
  set_language(Language::English);
  AppState& app = h.create();
  const std::string status = app.status_text;
  // The one usable entry among the bad: the recent-files list keeps it.
  EXPECT_EQ(app.recent_files.empty(), !(alone && file.name == "terakhir.json"));
  EXPECT_TRUE(app.positions.entries.empty());

  // Everything a session saves: a document opened, a position, the language.
  app.open_document(testpdf::write(h.dir.file("a.pdf"), testpdf::numbered_pages(1)));
  app.positions.entries.insert_or_assign("/x.pdf", Position{1, 1.0f, "width", "single", 5});
  app.positions.dirty = true;
  app.positions.save();
  save_language_setting(*settings_path(), Language::Indonesian);

  if (is_ini) {  // never written, never reported
    EXPECT_EQ(what_is_at(path), before);
    EXPECT_EQ(status, "");
    return;
  }
  switch (outcome) {
    case Outcome::Kept:
      EXPECT_EQ(what_is_at(path), before);
      EXPECT_EQ(status, "Cannot be read, left as it is and not saved to: " + file.name + ".");
      break;
    case Outcome::Replaced:
    case Outcome::Dropped: {
      EXPECT_EQ(status, outcome == Outcome::Replaced ? "Not usable, replaced at the next save: " + file.name + "."
                                                     : "Some entries not usable, dropped at the next save: " +
                                                           file.name + ".");
      const std::optional<std::string> text = read_whole_file(path);
      ASSERT_TRUE(text);
      EXPECT_EQ(file.check(*text), UserFileState::Usable) << *text;
      break;
    }
    case Outcome::Made: {
      EXPECT_EQ(status, "");
      EXPECT_TRUE(std::filesystem::is_symlink(path));
      const std::optional<std::string> text = read_whole_file(h.dir.file("scratch/gone"));
      ASSERT_TRUE(text);
      EXPECT_EQ(file.check(*text), UserFileState::Usable) << *text;
      break;
    }
  }
}

}  // namespace

TEST(HostileUserFiles, StartUpGoesOnAndNoFileIsReplacedUnsaid) {
  for (const UserFile& file : user_files())
    for (const Hostile& kind : hostile_kinds()) run_session(file, kind);
}

TEST(HostileUserFiles, AFileWithoutReadPermissionIsLeftAlone) {
  const Hostile no_permission{"mode 000",
                              [](auto& p, auto& f, auto&) {
                                write_file(p, f.good);
                                ASSERT_EQ(::chmod(p.c_str(), 0), 0);
                              },
                              Outcome::Kept};
  if (::geteuid() != 0) {
    for (const UserFile& file : user_files()) run_session(file, no_permission);
    return;
  }
  // Root reads a file whatever its mode: the sessions run in a child that
  // has become an unprivileged user (this test's process has no other thread).
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    for (const UserFile& file : user_files()) run_session(file, no_permission);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a check failed (printed above); 2: the child could not leave root";
}

TEST(HostileUserFiles, TheNoticeListsEveryFileOnceInItsSentence) {
  set_language(Language::English);
  EXPECT_EQ(user_files_notice({{"settings.json", UserFileState::Usable}, {"a", UserFileState::Absent}}), std::nullopt);
  EXPECT_EQ(user_files_notice({{"settings.json", UserFileState::Unusable},
                               {"terakhir.json", UserFileState::Unreadable},
                               {"posisi.json", UserFileState::PartlyUsable}}),
            "Not usable, replaced at the next save: settings.json. "
            "Some entries not usable, dropped at the next save: posisi.json. "
            "Cannot be read, left as it is and not saved to: terakhir.json.");
  set_language(Language::Indonesian);
  EXPECT_EQ(user_files_notice({{"posisi.json", UserFileState::Unusable}}),
            "Tidak dapat dipakai, diganti saat penyimpanan berikutnya: posisi.json.");
  EXPECT_EQ(user_files_notice(
                {{"terakhir.json", UserFileState::PartlyUsable}, {"posisi.json", UserFileState::PartlyUsable}}),
            "Sebagian entri tidak dapat dipakai, dibuang saat penyimpanan berikutnya: terakhir.json, posisi.json.");
  set_language(Language::English);
}
