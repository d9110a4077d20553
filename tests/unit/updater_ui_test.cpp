// The user-interface side of the updater: messages applied to the real
// application state through the real channel, the check action against the
// real update thread on a loopback HTTPS server, the banner drawn in real
// frames, and the installer launched from the state.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/dispatch.h"
#include "app/updates.h"
#include "app_fixture.h"
#include "support/app_harness.h"
#include "support/exec_refusal.h"
#include "support/https_server.h"
#include "updater/update_thread.h"

using testing_support::HttpsServer;
using testing_support::poll_until;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace um = update_message;

namespace {

const std::vector<Notes> kNotes = {{"2.0", {"Faster search"}, {"Pencarian lebih cepat"}}};

UpdateState ready_state(const std::string& path) { return {UpdateState::Kind::Ready, "2.0", path}; }

std::string make_recorder(const TempDir& dir) {
  return testing_support::write_argument_recorder(dir, "quillora-setup-2.0");
}

// A stand-in installer that notes each start in the file "launches" and then
// stays running, so that every installer started is still this process's
// child when the test counts them.
std::string make_lasting_installer(const TempDir& dir) {
  const std::string path = dir.file("quillora-setup-2.0-lasting");
  testing_support::write_file(path, "#!/bin/sh\necho started >> '" + dir.file("launches") + "'\nexec sleep 600\n");
  ::chmod(path.c_str(), 0700);
  return path;
}

// This process's children, from /proc.
std::vector<pid_t> children() {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = testing_support::read_file(entry.path().string() + "/stat");
    // "pid (comm) state ppid ...": the command may hold spaces and brackets.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid())
      found.push_back(std::stoi(name));
  }
  return found;
}


}  // namespace

class UpdateUi : public AppFixture {
 protected:
  void send(UpdateMessage message) { ASSERT_TRUE(update_sender_.send(std::move(message))); }

  ImGuiWindow* shown(const char* name) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window != nullptr && window->Active ? window : nullptr;  // drawn in the last frame
  }
  bool banner_shown() { return shown("##update_banner") != nullptr; }

  // Presses and releases the primary button at a point, over three frames.
  void click(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
  }
};

TEST_F(UpdateUi, DrainAppliesEveryWaitingMessageInOrder) {
  send(um::Downloading{"2.0", {}});
  send(um::Ready{"2.0", "/tmp/quillora-setup-2.0", kNotes});
  drain_update_messages(*app_);
  EXPECT_EQ(app_->update_state, ready_state("/tmp/quillora-setup-2.0"));
  EXPECT_EQ(app_->changelog, kNotes);
  EXPECT_FALSE(update_receiver_.try_recv().value);  // the drain asks the thread for nothing
}

TEST_F(UpdateUi, FailuresAndAnswersWithoutAState) {
  struct Case {
    const char* name;
    UpdateState before;
    bool running;
    UpdateMessage message;
    UpdateState::Kind after;
    std::optional<std::string> status;
  };
  const UpdateState downloading{UpdateState::Kind::Downloading, "2.0", ""};
  const UpdateState available{UpdateState::Kind::Available, "2.0", ""};
  const Case cases[] = {
      // An automatic failure during a download hides the banner, silently.
      {"automatic during download", downloading, false, um::CheckFailed{"boom", false}, UpdateState::Kind::Idle, {}},
      // Someone waits for an answer: even an automatic failure is it.
      {"automatic while pending", {}, true, um::CheckFailed{"boom", false}, UpdateState::Kind::Idle,
       "Could not check for updates: boom"},
      {"manual", available, false, um::CheckFailed{"boom", true}, UpdateState::Kind::Available,
       "Could not check for updates: boom"},
      {"up to date", available, true, um::UpToDate{}, UpdateState::Kind::Available,
       "Quillora 1.9.0 is the latest version."},
  };
  for (const Case& c : cases) {
    app_->update_state = c.before;
    app_->changelog = kNotes;
    app_->update_check_running = c.running;
    app_->update_status_text.reset();
    send(c.message);
    drain_update_messages(*app_);
    EXPECT_EQ(app_->update_state.kind, c.after) << c.name;
    EXPECT_EQ(app_->update_status_text, c.status) << c.name;
    EXPECT_FALSE(app_->update_check_running) << c.name;
    EXPECT_EQ(app_->changelog, kNotes) << c.name;  // only a state brings new notes
  }
  set_language(Language::Indonesian);
  send(um::UpToDate{});
  drain_update_messages(*app_);
  EXPECT_EQ(app_->update_status_text, "Quillora 1.9.0 adalah versi terbaru.");
}

TEST_F(UpdateUi, LaterHidesTheBannerUntilTheNextReadyMessage) {
  send(um::Available{"2.0", kNotes});
  frame();
  ASSERT_TRUE(banner_shown());
  // The banner's last button is "Later": click the right end of its row.
  const ImGuiWindow* banner = shown("##update_banner");
  click(ImVec2(banner->DC.CursorMaxPos.x - 4, banner->Pos.y + banner->Size.y / 2));
  EXPECT_TRUE(app_->update_banner_dismissed);
  frame();
  EXPECT_FALSE(banner_shown());

  for (UpdateMessage message : {UpdateMessage(um::Downloading{"2.0", kNotes}), UpdateMessage(um::Blocked{"2.0", kNotes}),
                                UpdateMessage(um::Available{"2.0", kNotes})}) {
    send(std::move(message));
    frame();
    EXPECT_FALSE(banner_shown());
  }
  send(um::Ready{"2.0", "/tmp/quillora-setup-2.0", kNotes});
  frame();
  EXPECT_FALSE(app_->update_banner_dismissed);
  EXPECT_TRUE(banner_shown());

  // Full screen hides it with every other strip; Idle has no banner.
  app_->full_screen = true;
  frame();
  EXPECT_FALSE(banner_shown());
  app_->full_screen = false;
  app_->update_state = {};
  frame();
  EXPECT_FALSE(banner_shown());
}

TEST_F(UpdateUi, BannerTakesItsStripFromTheCentralPanel) {
  frame();
  ASSERT_TRUE(shown("##central"));
  const float top = shown("##central")->Pos.y;
  send(um::Available{"2.0", {}});
  frame();
  const ImGuiWindow* banner = shown("##update_banner");
  ASSERT_TRUE(banner && shown("##central"));
  EXPECT_EQ(shown("##central")->Pos.y, banner->Pos.y + banner->Size.y);  // in the same frame
  EXPECT_EQ(banner->Pos.y, top);
}

TEST_F(UpdateUi, InstallerStartsAndTheWindowIsAskedToClose) {
  app_->update_state = ready_state(make_recorder(dir_));
  set_language(Language::Indonesian);
  launch_installer(*app_, ui_);
  EXPECT_TRUE(app_->installer_started);
  EXPECT_EQ(ui_.requests, std::vector<HeadlessUi::Request>{HeadlessUi::Request::Close});
  EXPECT_EQ(app_->update_state.kind, UpdateState::Kind::Ready);
  ASSERT_TRUE(poll_until([&] { return std::filesystem::exists(dir_.file("args")); }));
  EXPECT_EQ(testing_support::read_file(dir_.file("args")),
            "/SILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/CLOSEAPPLICATIONS\n/ALLUSERS\n/RELAUNCH=1\n/LANG=id\n");

  // Outside the Ready state nothing starts.
  ui_.requests.clear();
  app_->update_state = {UpdateState::Kind::Available, "2.0", ""};
  launch_installer(*app_, ui_);
  EXPECT_TRUE(ui_.requests.empty());
}

// One installer over one copy: after a start, neither "Update now" starts
// another, also when the close it asked for stops at the unsaved-marks
// question and the user stays.
TEST_F(UpdateUi, UpdateNowStartsOneInstallerOnly) {
  ASSERT_TRUE(children().empty());
  // Every stand-in started here ends with the test, by its id.
  struct EndStandIns {
    ~EndStandIns() {
      for (pid_t pid : children()) ::kill(pid, SIGKILL);
    }
  } end_stand_ins;
  open_ready(pdf("marked.pdf")).dirty = true;
  app_->update_state = ready_state(make_lasting_installer(dir_));
  app_->updates_dialog_open = true;
  frame();
  ASSERT_TRUE(AppFixture::click("banner/Update now"));
  EXPECT_TRUE(app_->installer_started);
  const std::vector<pid_t> started = children();
  ASSERT_EQ(started.size(), 1u);
  ASSERT_TRUE(poll_until([&] { return testing_support::read_file(dir_.file("launches")) == "started\n"; }));

  // The window's close request meets the unsaved marks; the user stays.
  WindowFrame closing;
  closing.close_requested = true;
  frame(closing);
  ASSERT_TRUE(app_->pending_close);
  frame();
  ASSERT_TRUE(AppFixture::click("unsaved/Cancel"));
  ASSERT_FALSE(app_->pending_close);

  ASSERT_TRUE(AppFixture::click("banner/Update now"));
  ASSERT_TRUE(AppFixture::click("updates/Update now"));
  launch_installer(*app_, ui_);
  EXPECT_EQ(children(), started);  // a second installer would be a child too, from its start on
  EXPECT_TRUE(ui_.requests.empty());
  EXPECT_EQ(app_->update_state.kind, UpdateState::Kind::Ready);
  EXPECT_EQ(testing_support::read_file(dir_.file("launches")), "started\n");
}

TEST_F(UpdateUi, AnInstallerThatCannotStartStaysOnOffer) {
  app_->update_state = ready_state(dir_.file("deleted-setup"));
  launch_installer(*app_, ui_);
  EXPECT_EQ(app_->status_text, "The update could not be started: starting the installer: No such file or directory");
  EXPECT_EQ(app_->update_state, ready_state(dir_.file("deleted-setup")));
  EXPECT_FALSE(app_->installer_started);
  EXPECT_TRUE(ui_.requests.empty());

  // Another press, once the installer is there, starts it.
  std::filesystem::rename(make_recorder(dir_), dir_.file("deleted-setup"));
  launch_installer(*app_, ui_);
  EXPECT_TRUE(app_->installer_started);
  EXPECT_TRUE(poll_until([&] { return std::filesystem::exists(dir_.file("args")); }));
}

TEST_F(UpdateUi, CheckActionWithoutAnUpdateThreadSaysSo) {
  update_receiver_.close();  // as when QUILLORA_NO_UPDATE kept the thread from starting
  dispatch_action(*app_, ui_, UiAction::CheckForUpdates);
  EXPECT_TRUE(app_->updates_dialog_open);
  EXPECT_FALSE(app_->update_check_running);
  EXPECT_EQ(app_->update_status_text, "Update checks are switched off (QUILLORA_NO_UPDATE is set).");
}

TEST_F(UpdateUi, MenuItemOpensTheUpdatesWindow) {
  frame();
  ASSERT_TRUE(AppFixture::click("menu/Help"));
  ASSERT_TRUE(AppFixture::click("menu/Check for updates…"));
  EXPECT_TRUE(app_->updates_dialog_open);  // set by the dispatcher
  EXPECT_TRUE(app_->update_check_running);
  EXPECT_TRUE(update_receiver_.try_recv().value);  // the thread was asked
  frame();
  EXPECT_TRUE(shown("###updates_window"));
}

// The window is centred when it appears; a change of its content (the
// check's answer, another language) leaves it where it is, and only a new
// screen size centres it again.
TEST_F(UpdateUi, TheUpdatesWindowStaysWhereItIsWhenItsContentChanges) {
  app_->updates_dialog_open = true;
  app_->update_check_running = true;
  for (int i = 0; i < 3; ++i) frame();
  const ImGuiWindow* window = shown("###updates_window");
  ASSERT_TRUE(window);
  const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
  EXPECT_NEAR(window->Pos.x + window->Size.x / 2, centre.x, 1.0f);
  EXPECT_NEAR(window->Pos.y + window->Size.y / 2, centre.y, 1.0f);
  const ImVec2 place = window->Pos;
  const ImVec2 first_size = window->Size;

  app_->update_check_running = false;
  app_->update_state = UpdateState{UpdateState::Kind::Available, "2.0", ""};
  app_->changelog = kNotes;
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_NE(window->Size.y, first_size.y);  // the content did change
  EXPECT_EQ(window->Pos.x, place.x);
  EXPECT_EQ(window->Pos.y, place.y);
  set_language(Language::Indonesian);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(window->Pos.x, place.x);
  EXPECT_EQ(window->Pos.y, place.y);

  ImGui::GetIO().DisplaySize = ImVec2(900, 600);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_NEAR(window->Pos.x + window->Size.x / 2, 450, 1.0f);
  EXPECT_NEAR(window->Pos.y + window->Size.y / 2, 300, 1.0f);
}

// The real update thread on loopback: automatic failure, then the check
// action, then an offered version, each drained by real frames.
TEST_F(UpdateUi, CheckActionAgainstTheUpdateThread) {
  HttpsServer server;
  ScopedEnv tmp("TMPDIR", dir_.file("tmp"));
  std::filesystem::create_directories(dir_.file("tmp"));
  auto [message_sender, message_receiver] = make_channel<UpdateMessage>();
  auto [request_sender, request_receiver] = make_channel<UpdateCheckRequest>();
  app_->update_messages = std::move(message_receiver);
  app_->update_requests = std::move(request_sender);
  std::thread updater(run_update_thread, std::move(message_sender), std::move(request_receiver), [] {}, false,
                      server.config());
  auto requests_of = [&](const std::string& path) {
    const std::vector<std::string> all = server.requests();
    return std::count(all.begin(), all.end(), path);
  };

  // No API answer yet: the automatic check at start fails, and nobody sees it.
  std::optional<UpdateMessage> first = app_->update_messages.recv_timeout(std::chrono::seconds(60)).value;
  ASSERT_TRUE(first);
  ASSERT_TRUE(std::holds_alternative<um::CheckFailed>(*first));
  EXPECT_FALSE(std::get<um::CheckFailed>(*first).manual);
  apply_update_message(*app_, std::move(*first));
  EXPECT_FALSE(app_->update_status_text);
  EXPECT_EQ(requests_of("/api/aplikasi/quillora"), 1);
  server.put("api/aplikasi/quillora", R"({"versi":"1.9.0"})");
  dispatch_action(*app_, ui_, UiAction::CheckForUpdates);
  EXPECT_TRUE(app_->update_check_running);
  frame();
  EXPECT_TRUE(shown("###updates_window"));
  ASSERT_TRUE(frames_until([&] { return !app_->update_check_running; }, std::chrono::seconds(60)));
  EXPECT_EQ(app_->update_status_text, "Quillora 1.9.0 is the latest version.");
  EXPECT_EQ(app_->update_state.kind, UpdateState::Kind::Idle);

  server.put("api/aplikasi/quillora", R"({"versi":"2.0"})");
  server.put("apps/quillora/linux/changelog.json", R"([{"versi":"2.0","en":["Faster search"],"id":["Pencarian lebih cepat"]}])");
  dispatch_action(*app_, ui_, UiAction::CheckForUpdates);
  ASSERT_TRUE(frames_until([&] { return app_->update_state.kind != UpdateState::Kind::Idle; }, std::chrono::seconds(60)));
  EXPECT_EQ(app_->update_state, (UpdateState{UpdateState::Kind::Available, "2.0", ""}));
  EXPECT_EQ(app_->changelog, kNotes);
  EXPECT_FALSE(app_->update_check_running);
  frame();
  EXPECT_TRUE(banner_shown());

  // Closing the dialog's title-bar button clears its flag.
  const ImGuiWindow* window = shown("###updates_window");
  ASSERT_TRUE(window);
  const ImRect title = window->TitleBarRect();
  const ImGuiStyle& style = ImGui::GetStyle();
  click(ImVec2(title.Max.x - 2 * style.FramePadding.x - ImGui::GetFontSize() / 2, title.Min.y + ImGui::GetFontSize() / 2 + 1));
  EXPECT_FALSE(app_->updates_dialog_open);

  app_->update_requests.close();  // the thread ends at its next wait
  updater.join();
}

// An exec refused by an application-control policy (a seccomp filter that
// answers exec with EPERM) marks the version blocked; the next run's check
// then offers no download of it.
TEST(UpdateUiBlocked, RefusedInstallerIsRememberedForTheNextRun) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the seccomp filter here is written for x86-64";
#else
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  const std::string installer = make_recorder(dir);
  // In a child of its own, since a seccomp filter cannot be taken back; no
  // thread runs in this process yet.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!testing_support::refuse_exec_with_eperm()) ::_exit(10);
    auto link = make_engine_link([] {});  // no worker thread: nothing else runs in the child
    AppState app(std::move(link.first), {}, {});
    HeadlessUi ui;
    app.update_state = ready_state(installer);
    app.changelog = kNotes;
    app.update_banner_dismissed = true;
    launch_installer(app, ui);
    const bool as_expected =
        app.update_state == UpdateState{UpdateState::Kind::Blocked, "2.0", ""} && app.changelog == kNotes &&
        !app.update_banner_dismissed && !app.installer_started && ui.requests.empty() &&
        app.status_text ==
            "Update blocked by the system's application control: the installer is not yet digitally signed.";
    ::_exit(as_expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "seccomp filters are not allowed here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(testing_support::read_file(dir.file("local/Quillora/pembaruan-diblokir.txt")), "2.0");
  EXPECT_FALSE(std::filesystem::exists(dir.file("args")));  // the installer never ran

  // The next run: an installed copy whose first check finds that version.
  HttpsServer server;
  server.put("api/aplikasi/quillora", R"({"versi":"2.0","url_pemasang":"https://)" + server.host() +
                                          R"(/apps/quillora/linux/quillora-setup-2.0"})");
  server.put("apps/quillora/linux/changelog.json", R"([{"versi":"2.0","en":["Faster search"],"id":["Pencarian lebih cepat"]}])");
  auto [message_sender, message_receiver] = make_channel<UpdateMessage>();
  auto [request_sender, request_receiver] = make_channel<UpdateCheckRequest>();
  auto link = make_engine_link([] {});
  AppState app(std::move(link.first), std::move(message_receiver), std::move(request_sender));
  std::thread updater(run_update_thread, std::move(message_sender), std::move(request_receiver), [] {}, true,
                      server.config());
  EXPECT_TRUE(poll_until([&] {
    drain_update_messages(app);
    return app.update_state.kind != UpdateState::Kind::Idle;
  }));
  EXPECT_EQ(app.update_state, (UpdateState{UpdateState::Kind::Blocked, "2.0", ""}));
  EXPECT_EQ(app.changelog, kNotes);
  app.update_requests.close();
  updater.join();
  for (const std::string& path : server.requests()) EXPECT_NE(path, "/apps/quillora/linux/quillora-setup-2.0");
#endif
}
