// The updater's rules that need no server: version order, the two JSON
// readers, release-notes selection, checksum words, installer addresses,
// the blocked marker and the installed-copy test.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/harness.h"
#include "text.h"
#include "updater/blocked_marker.h"
#include "updater/checksum.h"
#include "updater/installed_copy.h"
#include "updater/installer_launch.h"
#include "updater/release.h"
#include "updater/sha256.h"
#include "updater/update_thread.h"
#include "updater/version_order.h"
#include "version.h"

using testing_support::ScopedEnv;
using testing_support::TempDir;

TEST(UpdaterVersions, OrderAgainstThisVersion) {
  // The table below is worked out against 1.9.0. The assertion stops the test when APP_VERSION
  // moves, before every stale row fails for the wrong reason.
  ASSERT_EQ(APP_VERSION, "1.9.0");
  struct Case {
    std::string latest;
    bool newer;
  };
  // Parts compare as numbers, so "1.10" is newer than 1.9.0 because 10 > 9. Blanks around the
  // text, a no-break space included, and any run of small "v" are dropped first: "vv1.9.1" reads
  // as 1.9.1. A part that does not start with a digit counts as 0, which makes "V2" version 0 and
  // "1.9.-1" equal to 1.9.0. Twenty nines do not fit 64 bits and count as 0 too, so an absurd
  // number offers no update.
  const Case cases[] = {
      {"1.9.0", false},   {"v1.9.0", false}, {" 1.9.0 \n", false},  {"1.9.0.0", false},
      {"1.10", true},     {"2", true},       {"V2", false},         {"2.0-beta", true},
      {"1.9.1rc", true},  {"vv1.9.1", true}, {"\u00a01.9.1", true}, {"99999999999999999999", false},
      {"1.8.99", false},  {"", false},       {"1.9.0.1", true},     {"1.9.-1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_newer_version(c.latest, APP_VERSION), c.newer) << '"' << c.latest << '"';
}

// Looks at the parsed numbers themselves, since the yes-or-no order above cannot tell a part read
// as 0 from one that is merely small. V{0} is a list holding one zero, not an empty list. The
// parentheses around longer lists keep their commas from splitting the macro's arguments.
TEST(UpdaterVersions, ParsedNumbers) {
  using V = std::vector<std::uint64_t>;
  EXPECT_EQ(parse_version("V2"), V{0});
  EXPECT_EQ(parse_version("2.0-beta"), (V{2, 0}));
  EXPECT_EQ(parse_version("1.9.1rc"), (V{1, 9, 1}));
  EXPECT_EQ(parse_version(""), V{0});
  // An empty part still takes its place as 0: 1, nothing, 2, nothing gives {1, 0, 2, 0}.
  EXPECT_EQ(parse_version("1..2."), (V{1, 0, 2, 0}));
  EXPECT_EQ(parse_version("18446744073709551615"), V{UINT64_MAX});
  // One above the greatest 64-bit value. Only the part that overflows falls to 0; the 3 after it
  // is still read.
  EXPECT_EQ(parse_version("18446744073709551616.3"), (V{0, 3}));
  EXPECT_EQ(parse_version("99999999999999999999"), V{0});
  // A missing part counts as 0, so neither of "1" and "1.0" is newer, whichever side is shorter.
  EXPECT_FALSE(is_newer_version("1.0", "1"));
  EXPECT_FALSE(is_newer_version("1", "1.0"));
}

TEST(UpdaterReaders, ReleaseAnswers) {
  struct Case {
    std::string json;
    std::optional<Release> release;  // none: refused
  };
  const Case cases[] = {
      {R"({"versi":"2.0","url_pemasang":"https://x/a.exe"})", Release{"2.0", "https://x/a.exe"}},
      {R"({"versi":" 2.0 ","url_pemasang":null})", Release{" 2.0 ", std::nullopt}},
      {R"( {"versi":"2.0","other":{"versi":1,"versi":2},"list":[1]} )" "\n", Release{"2.0", std::nullopt}},
      {R"({"versi":"2.0","versi":"2.1"})", std::nullopt},
      {R"({"versi":"2.0","\u0076ersi":"2.1"})", std::nullopt},
      {R"({"versi":"2.0","x":1,"x":2})", std::nullopt},
      {R"({"url_pemasang":"https://x/a.exe"})", std::nullopt},
      {R"({"versi":2})", std::nullopt},
      {R"({"versi":"2.0","url_pemasang":5})", std::nullopt},
      {R"({"versi":"2.0"} x)", std::nullopt},
      {R"({"versi":"2.0"}{})", std::nullopt},
      {R"(["2.0"])", std::nullopt},
      {"{\"versi\":\"\xff\"}", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    Result<Release> read = read_release(c.json);
    if (c.release) {
      // Stops before the dereference below, which needs a value; the reader's own error explains
      // the failure.
      ASSERT_TRUE(read) << c.json << ": " << read.error().to_string();
      EXPECT_EQ(*read, *c.release) << c.json;
    } else {
      EXPECT_FALSE(read) << c.json;
    }
  }
  // A repeated key and a missing one both name the record being read, so the error text shows
  // which reader refused.
  EXPECT_NE(read_release(R"({"versi":"2.0","versi":"2.1"})").error().to_string().find("struct Release"), std::string::npos);
  EXPECT_NE(read_release(R"({})").error().to_string().find("struct Release"), std::string::npos);
}

TEST(UpdaterReaders, NotesLists) {
  const std::string good = R"([{"versi":"2.0","en":["a","b"],"id":["x"],"extra":true},{"versi":"1.9.5","en":[],"id":[]}])";
  Result<std::vector<Notes>> read = read_notes_list(good);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, (std::vector<Notes>{{"2.0", {"a", "b"}, {"x"}}, {"1.9.5", {}, {}}}));
  // One bad entry refuses the whole list; the good entries beside it are not returned.
  const char* refused[] = {
      R"([{"versi":"2.0","en":[]}])",                            // no id
      R"({"versi":"2.0","en":[],"id":[]})",                      // an object, not an array
      R"([{"versi":"2.0","en":[],"id":[],"en":[]}])",            // a repeated key
      R"([{"versi":"2.0","en":[1],"id":[]}])",                   // a number among the lines
      R"([{"versi":"2.0","en":"a","id":[]}])",                   // a text, not a list
      R"([{"versi":"2.0","en":[],"id":[]}, 5])",                 // one entry that is no record
  };
  for (const char* json : refused) EXPECT_FALSE(read_notes_list(json)) << json;
  EXPECT_NE(read_notes_list(refused[0]).error().to_string().find("struct Notes"), std::string::npos);
}

TEST(UpdaterReaders, NotesSelectionAndOrder) {
  // Shortens each record to its version, with the first English line added where there is one, so
  // that records of equal version can be told apart in the expected lists.
  auto versions = [](const std::vector<Notes>& notes) {
    std::vector<std::string> out;
    for (const Notes& n : notes) out.push_back(n.versi + (n.en.empty() ? "" : ":" + n.en[0]));
    return out;
  };
  using L = std::vector<std::string>;
  // This version and anything above the latest are left out; the latest is kept.
  EXPECT_EQ(versions(select_release_notes({{"1.9.0", {}, {}}, {"2.0", {}, {}}, {"2.1", {}, {}}, {"1.8", {}, {}}}, "2.0")),
            L{"2.0"});
  // Newest first by number: 1.10 comes before 1.9.2, where a descending sort of the texts would
  // swap them.
  EXPECT_EQ(versions(select_release_notes({{"1.9.2", {}, {}}, {"2.0", {}, {}}, {"1.10", {}, {}}}, "2.0")),
            (L{"2.0", "1.10", "1.9.2"}));
  // Equal versions, however written, keep their file order.
  EXPECT_EQ(versions(select_release_notes(
                {{"1.9.5", {"first"}, {}}, {"2.0", {}, {}}, {"1.9.5.0", {"second"}, {}}, {"v1.9.5", {"third"}, {}}}, "2.0")),
            (L{"2.0", "1.9.5:first", "1.9.5.0:second", "v1.9.5:third"}));
}

TEST(UpdaterChecksum, ChecksumWords) {
  const std::string digest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  std::string upper = digest;
  // The cast to unsigned char is what toupper requires, since a negative char is undefined there.
  // Digits pass through unchanged.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string file;
    bool accepted;
  };
  // Only the first word counts, and it must be exactly 64 hex digits; Unicode blanks end a word as
  // well. The refused rows have 63 digits, 65 digits, 64 characters with a "g", and 62 digits plus
  // a two-byte letter, which makes 64 bytes and so passes a check of length alone.
  const Case cases[] = {
      {upper + "  quillora-setup-2.0.exe\n", true},
      {"\n" + digest, true},
      {"\r\n\t \u00a0" + digest + "\r\nsecond line", true},
      {digest + "\u2003name", true},
      {"", false},
      {" \n ", false},
      {digest.substr(1), false},
      {digest + "0", false},
      {digest.substr(1) + "g", false},
      {digest.substr(2) + "\xc3\xa9", false},
      {"*" + digest, false},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> word = checksum_word(c.file);
    EXPECT_EQ(word.has_value(), c.accepted) << '"' << c.file << '"';
    if (word && c.accepted) {
      // Upper-case input comes back in lower case, the form hex_lower produces, so the two texts
      // can be compared directly.
      EXPECT_EQ(*word, digest);
    }
  }
}

TEST(UpdaterChecksum, Sha256DigestText) {
  Result<Sha256> digest = Sha256::start();
  ASSERT_TRUE(digest);
  const std::string abc = "abc";
  // Fed in two runs: the digest is incremental.
  ASSERT_TRUE(digest->feed({reinterpret_cast<const std::uint8_t*>(abc.data()), 1}));
  ASSERT_TRUE(digest->feed({reinterpret_cast<const std::uint8_t*>(abc.data()) + 1, 2}));
  Result<std::array<std::uint8_t, 32>> sum = digest->finish();
  ASSERT_TRUE(sum);
  // The well-known SHA-256 test value for "abc": 32 bytes written as 64 lower-case digits.
  EXPECT_EQ(hex_lower(*sum), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(UpdaterAddresses, InstallerAddressCheck) {
  const UpdaterConfig config{"api.example.test", "unduh.example.test", ""};
  // The prefix comes from the second host of the configuration. The addresses below are written
  // around it, so a changed prefix ends the test here.
  ASSERT_EQ(installer_address_prefix(config), "https://unduh.example.test/apps/quillora/linux/");
  struct Case {
    std::string address;
    bool known;
  };
  // The prefix must match byte for byte, its closing slash included: "HTTPS" is refused, and so is
  // a host that merely begins with the right name. Two dots in a row are refused anywhere after
  // it, even in "a..b.exe", which climbs no folder.
  const Case cases[] = {
      {"https://unduh.example.test/apps/quillora/linux/quillora-setup-2.0.exe", true},
      {"https://unduh.example.test/apps/quillora/linux/", true},
      {"https://other.example.test/apps/quillora/linux/quillora-setup-2.0.exe", false},
      {"http://unduh.example.test/apps/quillora/linux/quillora-setup-2.0.exe", false},
      {"https://unduh.example.test/apps/quillora/linux", false},
      {"https://unduh.example.test/apps/quillora/linux/../../x.exe", false},
      {"https://unduh.example.test/apps/quillora/linux/a..b.exe", false},
      {"HTTPS://unduh.example.test/apps/quillora/linux/quillora-setup-2.0.exe", false},
      {"https://unduh.example.test.evil/apps/quillora/linux/quillora-setup-2.0.exe", false},
      {"https://unduh.example.test/apps/quillora/windows/quillora-setup-2.0.exe", false},
  };
  for (const Case& c : cases) {
    Result<void> checked = check_installer_address(c.address, config);
    EXPECT_EQ(checked.has_value(), c.known) << c.address;
    if (!checked) {
      EXPECT_EQ(checked.error().to_string(), "unknown installer address: " + c.address);
    }
  }
  set_language(Language::Indonesian);
  EXPECT_EQ(check_installer_address("x", config).error().to_string(), "alamat pemasang tidak dikenal: x");
  // The language outlives this test, and other tests compare English texts. The check above is an
  // EXPECT, so this line runs even when it fails.
  set_language(Language::English);
}

TEST(UpdaterMarker, TrimmedExactVersion) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.path());
  ASSERT_EQ(blocked_marker_path(), dir.file("Quillora/pembaruan-diblokir.txt"));
  EXPECT_FALSE(is_version_blocked("2.0"));  // no file
  struct Case {
    std::string content;
    bool blocks_2_0;
  };
  // Blanks are trimmed at both ends, then the texts must be identical. Version order plays no
  // part: "2.0.0" equals 2.0 as a version but does not block it. An inner line break stays, so a
  // second line makes the text differ.
  const Case cases[] = {
      {"2.0", true}, {"2.0\n", true}, {" \t2.0\r\n", true}, {"v2.0", false},
      {"2.0.0", false}, {"2.0\xff", false}, {"", false}, {"2.0\n2.1", false},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(dir.file("Quillora"));
    testing_support::write_file(*blocked_marker_path(), c.content);
    EXPECT_EQ(is_version_blocked("2.0"), c.blocks_2_0) << '"' << c.content << '"';
  }
  // Written whole, with no line break, replacing the older text.
  write_blocked_marker("2.1");
  // The last row left "2.0\n2.1" in the file; overwriting without truncating would leave
  // "2.1\n2.1" here.
  EXPECT_EQ(testing_support::read_file(*blocked_marker_path()), "2.1");
  EXPECT_TRUE(is_version_blocked("2.1"));
}

TEST(UpdaterMarker, NoLocalFolder) {
  // All three are unset together, because any one left over could still supply a folder. Without a
  // path no version counts as blocked.
  ScopedEnv local("LOCALAPPDATA", std::nullopt), xdg("XDG_DATA_HOME", std::nullopt), home("HOME", std::nullopt);
  EXPECT_FALSE(blocked_marker_path());
  EXPECT_FALSE(is_version_blocked("2.0"));
  write_blocked_marker("2.0");  // nowhere to go: nothing happens
}

TEST(UpdaterInstalledCopy, UninstallerBesideTheProgram) {
  struct Case {
    std::vector<std::string> files, folders;
    bool installed;
  };
  // An entry marks the folder when its name starts with "unins" and ends with ".exe", in any
  // letter case, and a folder counts like a file. Both ends matter: "xunins000.exe" fails the
  // first, "unins000.exe.bak" the second.
  const Case cases[] = {
      {{"quillora", "Unins000.EXE"}, {}, true},
      {{"quillora", "uninstall.txt"}, {}, false},
      {{"quillora"}, {"unins-data.exe"}, true},
      {{"UNINS\xff.ExE"}, {}, true},  // a name that is not UTF-8 is repaired, then compared
      {{"xunins000.exe", "unins000.exe.bak"}, {}, false},
      // The uninstall script that `cmake --install` leaves beside the program,
      // by its exact name; other programs' uninstallers there mark nothing.
      {{"quillora", "uninstall-quillora"}, {}, true},
      {{"quillora", "uninstall-quillora.sh"}, {}, false},
      {{"quillora", "Uninstall-Quillora"}, {}, false},
      {{"quillora", "uninstall", "uninstall-other", "unins000"}, {}, false},
      {{"quillora"}, {"uninstall-tool"}, false},
  };
  for (const Case& c : cases) {
    // A fresh folder for each row, so an uninstaller from an earlier row cannot mark a later one.
    TempDir dir;
    for (const std::string& f : c.files) testing_support::write_file(dir.file(f), "");
    for (const std::string& f : c.folders) std::filesystem::create_directory(dir.file(f));
    EXPECT_EQ(folder_marks_installed_copy(dir.path()), c.installed) << (c.folders.empty() ? c.files.back() : c.folders[0]);
  }
  // A folder that cannot be listed answers false instead of raising an error.
  EXPECT_FALSE(folder_marks_installed_copy("/nonexistent/quillora"));
  // The test program's own folder holds no uninstaller.
  EXPECT_FALSE(is_installed_copy());
}

TEST(UpdaterLaunch, InstallerArgumentsInBothLanguages) {
  const std::vector<std::string> english = installer_arguments();
  EXPECT_EQ(english, (std::vector<std::string>{"/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
                                               "/ALLUSERS", "/RELAUNCH=1", "/LANG=en"}));
  set_language(Language::Indonesian);
  // The arguments are built at each call from the language then set; the last one carries it.
  EXPECT_EQ(installer_arguments().back(), "/LANG=id");
  set_language(Language::English);
}
