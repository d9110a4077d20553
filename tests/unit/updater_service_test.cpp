// The update check, the HTTPS agent and the installer download against a
// real HTTPS server on loopback with a CA made for the test.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/https_server.h"
#include "text.h"
#include "updater/checksum.h"
#include "updater/download.h"
#include "updater/http_agent.h"
#include "updater/sha256.h"
#include "updater/update_thread.h"

using testing_support::HttpsServer;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// Makes the checksum that publish serves beside an installer. It uses the updater's own Sha256, so
// a match here shows agreement, not a correct algorithm; the fixed "abc" digest in the rules tests
// covers that.
std::string sha256_text(const std::string& bytes) {
  Result<Sha256> digest = Sha256::start();
  EXPECT_TRUE(digest->feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
  return hex_lower(*digest->finish());
}

std::string random_bytes(std::size_t size) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated. The cast below
  // keeps the low eight bits of each number.
  std::mt19937 generator(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

std::string kind_name(const UpdateMessage& message) {
  // The names must stand in the order of the alternatives in the UpdateMessage variant, because
  // index() picks among them. A new or moved alternative needs the same change here, or the lookup
  // gives a wrong name or runs past the end.
  static const char* names[] = {"Available", "Downloading", "Ready", "Blocked", "UpToDate", "CheckFailed"};
  return names[message.index()];
}

// A server, private local and temporary folders, and one check's plumbing.
class UpdateCheck : public ::testing::Test {
 protected:
  UpdateCheck()
      : local("LOCALAPPDATA", dir.file("local")),
        tmp("TMPDIR", dir.file("tmp")),
        proxy("https_proxy", "http://127.0.0.1:9"),  // the agent uses no proxy, whatever this says
        all_proxy("ALL_PROXY", "http://127.0.0.1:9") {
    // The folder TMPDIR names has to exist first; the updater makes only its own Quillora folder
    // inside it.
    std::filesystem::create_directories(dir.file("tmp"));
    auto [tx, rx] = make_channel<UpdateMessage>();
    sender = std::move(tx);
    receiver = std::move(rx);
  }

  std::string installer_address(const std::string& name) const {
    return "https://" + server.host() + "/apps/quillora/linux/" + name;
  }

  // Files are put on the server without a leading slash, while the request paths it records have
  // one; count_requests needs the form with the slash.
  void answer(const std::string& json) const { server.put("api/aplikasi/quillora", json); }
  void changelog(const std::string& json) const { server.put("apps/quillora/linux/changelog.json", json); }
  void publish(const std::string& name, const std::string& bytes, const std::string& checksum_file) const {
    // The server answers a folder's address with its file "_index".
    server.put("apps/quillora/linux/" + (name.empty() ? "_index" : name), bytes);
    // The checksum address is the installer address plus ".sha256". For an empty name that is a
    // file called just ".sha256" in the folder.
    server.put("apps/quillora/linux/" + name + ".sha256", checksum_file);
  }
  // Writes the marker by hand where LOCALAPPDATA leads, so a test can choose its exact text, line
  // breaks included.
  void block(const std::string& content) const {
    std::filesystem::create_directories(dir.file("local/Quillora"));
    testing_support::write_file(dir.file("local/Quillora/pembaruan-diblokir.txt"), content);
  }

  // Runs the check on the test's own thread. Its messages are therefore all in the channel when it
  // returns, and the repaint counter can be a plain int.
  Result<void> check(bool manual) {
    return check_for_update(memory, manual, sender, [this] { ++repaints; }, server.config());
  }
  // Empties the channel, so each call returns just the messages sent since the last one. kinds()
  // drains it in the same way; calling both after one check leaves the second with nothing.
  std::vector<UpdateMessage> taken() {
    std::vector<UpdateMessage> out;
    while (auto message = receiver.try_recv().value) out.push_back(std::move(*message));
    return out;
  }
  std::vector<std::string> kinds() {
    std::vector<std::string> out;
    for (const UpdateMessage& m : taken()) out.push_back(kind_name(m));
    return out;
  }
  // Matches whole paths, so requests for an installer and for its .sha256 file are counted apart.
  std::size_t count_requests(const std::string& path) const {
    const std::vector<std::string> all = server.requests();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), path));
  }
  std::string downloads(const std::string& name) const { return dir.file("tmp/Quillora/" + name); }

  // Members are built in this order and destroyed in reverse: the folder has to come first, since
  // the variables below point into it, and it goes last.
  TempDir dir;
  HttpsServer server;  // before TMPDIR points into dir
  ScopedEnv local, tmp, proxy, all_proxy;
  // Carries state from one check to the next: whether this copy is installed, which decides
  // between offering and downloading, and the installer already downloaded.
  UpdaterMemory memory;
  Sender<UpdateMessage> sender;
  Receiver<UpdateMessage> receiver;
  // Goes up once for each message sent, so a silent check leaves it unchanged.
  int repaints = 0;
};

using Kinds = std::vector<std::string>;

}  // namespace

TEST_F(UpdateCheck, VersionsThatAreNotNewer) {
  for (const char* latest : {"1.9.0", "v1.9.0", " 1.9.0 ", "1.9.0.0", "V2", "99999999999999999999"}) {
    answer(std::string(R"({"versi":")") + latest + R"(","url_pemasang":null})");
    ASSERT_TRUE(check(true)) << latest;
    EXPECT_EQ(kinds(), Kinds{"UpToDate"}) << latest;
    // The same answer in an automatic check sends nothing; only a manual check is told that it is
    // up to date.
    ASSERT_TRUE(check(false)) << latest;
    EXPECT_EQ(kinds(), Kinds{}) << latest;
  }
  // Six versions, each with one manual check that reported; the six automatic checks asked for no
  // repaint.
  EXPECT_EQ(repaints, 6);
  // Nothing newer: the release notes are not even asked for.
  EXPECT_EQ(count_requests("/apps/quillora/linux/changelog.json"), 0u);
  EXPECT_EQ(server.user_agents().at(0), "Quillora/1.9.0 (pembaruan)");
}

TEST_F(UpdateCheck, OfferedVersionAndReleaseNotes) {
  // Deliberately out of order, with this version (1.9.0) and one above the offered version (2.1)
  // mixed in. Both must vanish and the rest come out as 2.0, 1.10, 1.9.2.
  changelog(R"([{"versi":"1.9.2","en":["c"],"id":["c"]},{"versi":"2.0","en":["a"],"id":["a"]},
               {"versi":"1.10","en":["b"],"id":["b"]},{"versi":"1.9.0","en":[],"id":[]},{"versi":"2.1","en":[],"id":[]}])");
  struct Case {
    std::string answer;
    bool installed;
  };
  const std::string address = installer_address("quillora-setup-2.0.exe");
  // A download needs both an installed copy and an installer address. Each case lacks one of them,
  // so the version is only offered, as Available.
  const Case cases[] = {
      {R"({"versi":"2.0","url_pemasang":")" + address + R"("})", false},  // portable
      {R"({"versi":"2.0"})", true},                                       // installed, no installer
      {R"({"versi":"2.0","url_pemasang":null})", true},
  };
  for (const Case& c : cases) {
    memory.installed = c.installed;
    answer(c.answer);
    ASSERT_TRUE(check(false)) << c.answer;
    std::vector<UpdateMessage> got = taken();
    ASSERT_EQ(got.size(), 1u) << c.answer;
    auto* available = std::get_if<update_message::Available>(&got[0]);
    ASSERT_NE(available, nullptr) << c.answer;
    EXPECT_EQ(available->version, "2.0");
    std::vector<std::string> order;
    for (const Notes& n : available->notes) order.push_back(n.versi);
    EXPECT_EQ(order, (std::vector<std::string>{"2.0", "1.10", "1.9.2"}));
  }
}

// Unreadable notes do not fail the check: the version is still offered, with an empty list. A
// broken changelog must not hide an update.
TEST_F(UpdateCheck, ReleaseNotesThatCannotBeReadAreLeftOut) {
  answer(R"({"versi":"2.0"})");
  const std::optional<std::string> changelogs[] = {
      R"([{"versi":"2.0","en":["a"]}])",
      R"({"versi":"2.0","en":[],"id":[]})",
      "[{\"versi\":\"2.0\",\"en\":[],\"id\":[]}] trailing",
      std::nullopt,  // missing: the server answers 404
  };
  for (const auto& json : changelogs) {
    if (json) changelog(*json);
    else server.remove("apps/quillora/linux/changelog.json");
    ASSERT_TRUE(check(false));
    std::vector<UpdateMessage> got = taken();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(std::get<update_message::Available>(got[0]).notes.empty()) << json.value_or("404");
  }
}

TEST_F(UpdateCheck, FailedChecksAndTheirErrorChains) {
  struct Case {
    std::string answer;  // empty: no answer file at all (404)
    std::string prefix;  // what the error begins with
  };
  // Each error starts with the step that failed. Most cases compare just that prefix, because the
  // rest is the JSON reader's wording.
  const Case cases[] = {
      {"", "checking the latest version: The requested URL returned error: 404"},
      {"not json", "reading the API answer: "},
      {R"({"versi":"2.0","versi":"2.0"})", "reading the API answer: duplicate field `versi` in struct Release"},
      {R"({"versi":null})", "reading the API answer: "},
  };
  for (const Case& c : cases) {
    if (c.answer.empty()) server.remove("api/aplikasi/quillora");
    else answer(c.answer);
    Result<void> checked = check(true);
    ASSERT_FALSE(checked) << c.answer;
    EXPECT_TRUE(checked.error().to_string().starts_with(c.prefix)) << checked.error().to_string();
    EXPECT_EQ(kinds(), Kinds{}) << c.answer;  // the loop reports failures, not the check
  }
  set_language(Language::Indonesian);
  // An array is valid JSON but not the expected object, so the failure comes from the reading
  // step, here with its Indonesian context.
  answer("[]");
  EXPECT_TRUE(check(true).error().to_string().starts_with("membaca jawaban API: "));
  set_language(Language::English);
}

// Fixes the order of the two tests: the address is checked before the marker. With 2.0 already
// blocked, a bad address must still give an error and not the Blocked message.
TEST_F(UpdateCheck, UnknownInstallerAddressesFailEvenWhenBlocked) {
  memory.installed = true;
  block("2.0");
  const std::string good = installer_address("quillora-setup-2.0.exe");
  // In turn: a foreign host, plain http, the folder without its final slash, and a path with "..",
  // which is refused even though it would lead back to the right folder.
  const std::string bad[] = {
      "https://other.example/apps/quillora/linux/quillora-setup-2.0.exe",
      "http://" + server.host() + "/apps/quillora/linux/quillora-setup-2.0.exe",
      "https://" + server.host() + "/apps/quillora/linux",
      "https://" + server.host() + "/apps/quillora/linux/../linux/quillora-setup-2.0.exe",
  };
  for (const std::string& address : bad) {
    answer(R"({"versi":"2.0","url_pemasang":")" + address + R"("})");
    Result<void> checked = check(false);
    ASSERT_FALSE(checked) << address;
    EXPECT_EQ(checked.error().to_string(), "unknown installer address: " + address);
    EXPECT_EQ(kinds(), Kinds{});
  }
  // A known address of a blocked version: the refusal is offered, nothing is fetched.
  answer(R"({"versi":"2.0","url_pemasang":")" + good + R"("})");
  ASSERT_TRUE(check(false));
  EXPECT_EQ(kinds(), Kinds{"Blocked"});
  // The checksum is the first thing a download fetches, so no request for it means that no
  // download began.
  EXPECT_EQ(count_requests("/apps/quillora/linux/quillora-setup-2.0.exe.sha256"), 0u);
  // A marker with a leading v names another text: that one is downloaded.
  block("v2.0\n");
  publish("quillora-setup-2.0.exe", "installer", sha256_text("installer"));
  ASSERT_TRUE(check(false));
  EXPECT_EQ(kinds(), (Kinds{"Downloading", "Ready"}));
}

TEST_F(UpdateCheck, DownloadThenReuseOnTheNextCheck) {
  memory.installed = true;
  // Not a multiple of the 64 KiB buffer, so the last run is a short one.
  const std::string installer = random_bytes(3 * 65536 + 1234);
  // The usual checksum file layout, digest, two spaces and name; only the first word is used.
  publish("quillora-setup-2.0.exe", installer, sha256_text(installer) + "  quillora-setup-2.0.exe\n");
  const std::string address = installer_address("quillora-setup-2.0.exe");
  answer(R"({"versi":"2.0","url_pemasang":")" + address + R"("})");
  changelog(R"([{"versi":"2.0","en":["new"],"id":["baru"]}])");

  ASSERT_TRUE(check(false));
  std::vector<UpdateMessage> got = taken();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<update_message::Downloading>(got[0]).notes.size(), 1u);
  // A copy and not a reference, because got is replaced after the second check while ready is
  // still compared.
  const update_message::Ready ready = std::get<update_message::Ready>(got[1]);
  EXPECT_EQ(ready.version, "2.0");
  EXPECT_EQ(ready.installer_path, downloads("quillora-setup-2.0.exe"));
  EXPECT_EQ(ready.notes.at(0).id, std::vector<std::string>{"baru"});
  EXPECT_EQ(testing_support::read_file(ready.installer_path), installer);
  // The body is written to a .part file that takes its final name only after the checksum matches,
  // so a finished name never holds an incomplete installer.
  EXPECT_FALSE(std::filesystem::exists(ready.installer_path + ".part"));
  struct stat st {};
  ASSERT_EQ(::stat(ready.installer_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // runnable by this user only
  ASSERT_EQ(::stat(dir.file("tmp/Quillora").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The same version again: Ready at once with the remembered path, nothing
  // fetched and the marker not consulted.
  block("2.0");
  ASSERT_TRUE(check(false));
  got = taken();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<update_message::Ready>(got[0]).installer_path, ready.installer_path);
  // Both counts still stand at one, from the first check; the second was answered from memory.
  EXPECT_EQ(count_requests("/apps/quillora/linux/quillora-setup-2.0.exe"), 1u);
  EXPECT_EQ(count_requests("/apps/quillora/linux/quillora-setup-2.0.exe.sha256"), 1u);
  // Downloading and Ready from the first check, Ready alone from the second.
  EXPECT_EQ(repaints, 3);
}

TEST_F(UpdateCheck, ChecksumFilesThatAreRefused) {
  memory.installed = true;
  const std::string digest = sha256_text("installer");
  const std::string address = installer_address("quillora-setup-2.0.exe");
  answer(R"({"versi":"2.0","url_pemasang":")" + address + R"("})");
  // Lengths of 0, 63 and 65, then 64 with a letter that is no hex digit.
  for (const std::string& checksum : {std::string(), digest.substr(1), digest + "a", digest.substr(1) + "g"}) {
    publish("quillora-setup-2.0.exe", "installer", checksum);
    Result<void> checked = check(false);
    ASSERT_FALSE(checked) << checksum;
    EXPECT_EQ(checked.error().to_string(), "invalid installer checksum");
    // Downloading is sent before the checksum is fetched, so it arrives even though the check then
    // fails.
    EXPECT_EQ(kinds(), Kinds{"Downloading"});
  }
  // No installer request was made, and no folder or file was created.
  EXPECT_EQ(count_requests("/apps/quillora/linux/quillora-setup-2.0.exe"), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir.file("tmp/Quillora")));
  // Nothing is remembered after a failure, so the next check cannot answer Ready from memory.
  EXPECT_FALSE(memory.downloaded);
}

// Calls download_installer directly, without the check around it. The steps build on each other:
// files left on disk or on the server by one are the starting point of the next, so their order
// matters.
TEST_F(UpdateCheck, DownloadOutcomes) {
  HttpAgent agent = *HttpAgent::create(server.config());
  const std::string name = "quillora-setup-2.0.exe";
  const std::string address = installer_address(name);
  std::filesystem::create_directories(dir.file("tmp/Quillora"));
  ::chmod(dir.file("tmp/Quillora").c_str(), 0700);

  // A digest that differs: no partial file, an older final file untouched.
  testing_support::write_file(downloads(name), "older");
  // The checksum is well formed but belongs to other bytes, so the failure comes after the whole
  // body has been read. The leading line break is skipped as white space.
  publish(name, "installer", "\n" + sha256_text("something else"));
  Result<std::string> got = download_installer(agent, address);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().to_string(), "installer checksum mismatch — download discarded");
  EXPECT_FALSE(std::filesystem::exists(downloads(name + ".part")));
  EXPECT_EQ(testing_support::read_file(downloads(name)), "older");

  // A verified download replaces it.
  publish(name, "installer", "\n" + sha256_text("installer"));
  got = download_installer(agent, address);
  ASSERT_TRUE(got) << got.error().to_string();
  EXPECT_EQ(testing_support::read_file(downloads(name)), "installer");

  // Cut off part-way: the reading error alone, and the partial file stays;
  // the next attempt truncates and rewrites it.
  const std::string big = random_bytes(200000);
  publish(name, big, sha256_text(big));
  // The .cut file makes the server break off its answer to this installer. It affects one answer
  // only: the retry below succeeds without the file being removed.
  server.put("apps/quillora/linux/" + name + ".cut", "");
  got = download_installer(agent, address);
  ASSERT_FALSE(got);
  // An error while reading the body has no step in front of it, unlike the failed requests at the
  // end of this test.
  EXPECT_FALSE(got.error().to_string().starts_with("downloading the installer")) << got.error().to_string();
  const auto partial = std::filesystem::file_size(downloads(name + ".part"));
  EXPECT_GT(partial, 0u);
  EXPECT_LT(partial, big.size());
  got = download_installer(agent, address);
  ASSERT_TRUE(got) << got.error().to_string();
  EXPECT_EQ(testing_support::read_file(*got), big);
  EXPECT_FALSE(std::filesystem::exists(downloads(name + ".part")));

  // An address ending in "/" names the file quillora-installer.exe.
  publish("", "root installer", sha256_text("root installer"));
  got = download_installer(agent, installer_address(""));
  ASSERT_TRUE(got) << got.error().to_string();
  EXPECT_EQ(*got, downloads("quillora-installer.exe"));
  EXPECT_EQ(testing_support::read_file(*got), "root installer");

  // Requests that fail carry their step's context.
  server.remove("apps/quillora/linux/" + name);
  // The installer is gone but its .sha256 file is still served, so the first request succeeds and
  // the second fails. For missing.exe below there is no checksum either, and the error names that
  // earlier step.
  got = download_installer(agent, address);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().to_string(), "downloading the installer: The requested URL returned error: 404");
  got = download_installer(agent, installer_address("missing.exe"));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().to_string(), "fetching the installer checksum: The requested URL returned error: 404");
}

TEST_F(UpdateCheck, DownloadFolderOfAnotherUserIsRefused) {
  // Changing a folder's owner takes root, and the refusal depends on an owner other than the user
  // running the test.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder owned by another user";
  std::filesystem::create_directories(dir.file("tmp/Quillora"));
  ASSERT_EQ(::chown(dir.file("tmp/Quillora").c_str(), 65534, 65534), 0);
  publish("a.exe", "installer", sha256_text("installer"));
  HttpAgent agent = *HttpAgent::create(server.config());
  Result<std::string> got = download_installer(agent, installer_address("a.exe"));
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().to_string().find("belongs to another user"), std::string::npos);
  // The owner is checked before the installer is requested, so no bytes are fetched for a folder
  // someone else controls.
  EXPECT_EQ(count_requests("/apps/quillora/linux/a.exe"), 0u);
}

TEST_F(UpdateCheck, AgentRulesForTextBodies) {
  server.put("file.txt", "body");
  struct Case {
    std::string name;
    std::string address;
    bool ok;
    bool request;             // for a failure: before the body (the caller adds context)
    std::string error_part;   // for a failure: part of the client's text
  };
  const std::string base = "https://" + server.host();
  // Reaches the same server by IP address, which its certificate does not cover, so only the name
  // check can fail.
  const std::string mismatch = "https://127.0.0.1:" + std::to_string(server.port());
  // Two limits are tried on both sides: five redirects pass and six fail; 10 * 1024 * 1024 =
  // 10485760 bytes pass and one more fails. The oversize body is the only failure with request
  // false, because the answer had already begun when the limit was met.
  const Case cases[] = {
      {"plain", base + "/file.txt", true, false, ""},
      {"five redirects", base + "/hops/5/file.txt", true, false, ""},
      {"six redirects", base + "/hops/6/file.txt", false, true, "redirects"},
      {"redirect to http", base + "/redirect-http/file.txt", false, true, "http"},
      {"status 500", base + "/status/500/x", false, true, "500"},
      {"exactly 10 MiB", base + "/chunked/10485760", true, false, ""},
      {"10 MiB and one byte, chunked", base + "/chunked/10485761", false, false, "larger than 10485760 bytes"},
      {"plain http", "http://" + server.host() + "/file.txt", false, true, "http"},
      {"name not in the certificate", mismatch + "/file.txt", false, true, "certificate"},
  };
  for (const Case& c : cases) {
    // A new agent for each case, so no connection or state carries over from the one before.
    HttpAgent agent = *HttpAgent::create(server.config());
    HttpResult<std::string> got = agent.get_text(c.address);
    EXPECT_EQ(got.has_value(), c.ok) << c.name << ": " << (got ? "" : got.error().error.to_string());
    if (c.ok && got) {
      // The two cases that fetch file.txt expect the 4 bytes of "body"; the other success is the
      // body of exactly 10 MiB.
      EXPECT_EQ(got->size(), c.name == "plain" || c.name == "five redirects" ? 4u : 10485760u) << c.name;
    }
    if (!c.ok && !got) {
      EXPECT_EQ(got.error().request, c.request) << c.name;
      EXPECT_NE(got.error().error.to_string().find(c.error_part), std::string::npos)
          << c.name << ": " << got.error().error.to_string();
    }
  }
  // A server whose certificate no trusted root signed.
  UpdaterConfig untrusted = server.config();
  // Trusts a different CA while the server stays the same, so the chain cannot be verified and the
  // request fails before a body arrives.
  untrusted.ca_file = server.other_ca_file();
  HttpAgent agent = *HttpAgent::create(untrusted);
  HttpResult<std::string> got = agent.get_text(base + "/file.txt");
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().request);
  EXPECT_NE(got.error().error.to_string().find("certificate"), std::string::npos) << got.error().error.to_string();
  // The built-in roots cannot be swapped through the environment.
  {
    // The variables name the CA that did sign the server's certificate. If the agent heeded one of
    // the file settings, the request would succeed and the test would fail.
    ScopedEnv cert_file("SSL_CERT_FILE", server.ca_file()), cert_dir("SSL_CERT_DIR", dir.path()),
        bundle("CURL_CA_BUNDLE", server.ca_file());
    UpdaterConfig built_in_roots = server.config();
    built_in_roots.ca_file.clear();
    HttpAgent plain = *HttpAgent::create(built_in_roots);
    HttpResult<std::string> refused = plain.get_text(base + "/file.txt");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().error.to_string().find("certificate"), std::string::npos);
  }
  // The http redirect target was never asked for over plain http: every request the server saw was TLS.
  for (const std::string& path : server.requests()) EXPECT_EQ(path.find("http:"), std::string::npos);
}

TEST_F(UpdateCheck, OversizeAnswerIsAReadingErrorWithoutContext) {
  // The API address itself answers with a body past the limit.
  server.put("api/aplikasi/quillora", std::string(kTextBodyLimit + 1, ' '));
  // The body is all spaces, yet the error is about size and not JSON: the limit applies before the
  // text is parsed. The step name is missing because the answer had already started.
  Result<void> checked = check(true);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().to_string(), "response body larger than 10485760 bytes");
}

TEST_F(UpdateCheck, ThreadLoopAnswersEveryRequestAndEndsWithTheChannel) {
  answer(R"({"versi":"1.9.0"})");
  auto [request_tx, request_rx] = make_channel<UpdateCheckRequest>();
  // The callback runs on the update thread, so this counter is atomic, unlike the fixture's plain
  // int. Shared ownership keeps it alive for the copies of the callback.
  auto counted = std::make_shared<std::atomic<int>>(0);
  // The sender is copied, so the fixture keeps its own, while the request receiver is moved and
  // belongs to the thread from here on.
  std::thread thread(run_update_thread, sender, std::move(request_rx), [counted] { ++*counted; }, false,
                     server.config());
  // Two requests queued at once give two manual checks; the automatic first check says nothing.
  request_tx.send({});
  request_tx.send({});
  for (int i = 0; i < 2; ++i) {
    // The time limit turns a stuck thread into a test failure instead of an endless wait.
    TryRecv<UpdateMessage> got = receiver.recv_timeout(std::chrono::seconds(60));
    ASSERT_TRUE(got.value);
    EXPECT_EQ(kind_name(*got.value), "UpToDate");
  }
  // A manual check that fails is reported by the loop, with its manual flag.
  server.remove("api/aplikasi/quillora");
  request_tx.send({});
  TryRecv<UpdateMessage> failed = receiver.recv_timeout(std::chrono::seconds(60));
  ASSERT_TRUE(failed.value);
  const auto& check_failed = std::get<update_message::CheckFailed>(*failed.value);
  EXPECT_TRUE(check_failed.manual);
  EXPECT_EQ(check_failed.text, "checking the latest version: The requested URL returned error: 404");

  // Closing the channel is what ends the loop; joining first would wait forever.
  request_tx.close();
  thread.join();
  // One automatic check, two queued manual ones and the manual one that failed.
  EXPECT_EQ(count_requests("/api/aplikasi/quillora"), 4u);
  EXPECT_FALSE(receiver.try_recv().value);
  // Two UpToDate messages and one CheckFailed. The silent automatic check adds none, and after the
  // join the count can no longer change.
  EXPECT_EQ(counted->load(), 3);
}
