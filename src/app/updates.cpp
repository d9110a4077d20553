#include "app/updates.h"

#include <utility>

#include "updater/installer_launch.h"
#include "version.h"

namespace {

constexpr Text kLatest{"Quillora {} is the latest version.", "Quillora {} adalah versi terbaru."};
constexpr Text kCheckFailed{"Could not check for updates: {}", "Tidak bisa memeriksa pembaruan: {}"};
constexpr Text kBlocked{"Update blocked by the system's application control: the installer is not yet digitally signed.",
                        "Pembaruan diblokir kontrol aplikasi sistem: pemasangnya belum ditandatangani digital."};
constexpr Text kNotStarted{"The update could not be started: {}", "Pembaruan gagal dijalankan: {}"};

// The path stays empty except for Ready, the one state here that is given an installer.
UpdateState state_of(UpdateState::Kind kind, std::string version, std::string installer_path = {}) {
  return UpdateState{kind, std::move(version), std::move(installer_path)};
}

// One handler per message kind.
struct MessageHandler {
  AppState& app;

  // The handlers take their message by mutable reference so that its strings and notes can be
  // moved out; the message is spent afterwards.
  void operator()(update_message::Available& m) {
    apply_update_state(app, state_of(UpdateState::Kind::Available, std::move(m.version)), std::move(m.notes));
  }
  void operator()(update_message::Downloading& m) {
    apply_update_state(app, state_of(UpdateState::Kind::Downloading, std::move(m.version)), std::move(m.notes));
  }
  void operator()(update_message::Ready& m) {
    // A newly verified installer is worth showing again after "Later".
    app.update_banner_dismissed = false;
    apply_update_state(app, state_of(UpdateState::Kind::Ready, std::move(m.version), std::move(m.installer_path)),
                       std::move(m.notes));
  }
  void operator()(update_message::Blocked& m) {
    apply_update_state(app, state_of(UpdateState::Kind::Blocked, std::move(m.version)), std::move(m.notes));
  }
  void operator()(update_message::UpToDate&) {
    // Ends the check without touching the stored update state or its notes.
    app.update_check_running = false;
    app.update_status_text = format_text(kLatest, APP_VERSION);
  }
  void operator()(update_message::CheckFailed& m) {
    // A failed download ends the download; the notes stay for the dialog.
    if (app.update_state.kind == UpdateState::Kind::Downloading) app.update_state = UpdateState{};
    // Automatic failures stay silent unless someone is waiting for an answer.
    if (m.manual || app.update_check_running) {
      // Reached for an automatic failure too when a check is marked as running; clearing the flag
      // keeps a later automatic failure silent.
      app.update_check_running = false;
      app.update_status_text = format_text(kCheckFailed, m.text);
    }
  }
};

}  // namespace

void apply_update_state(AppState& app, UpdateState state, std::vector<Notes> notes) {
  // The whole state is replaced, so an installer path from an earlier Ready state does not linger.
  app.update_state = std::move(state);
  app.changelog = std::move(notes);
  app.update_check_running = false;
  app.update_status_text.reset();
}

// std::visit needs a handler for each alternative, so a new message kind without one does not
// compile. The message is passed by value, which lets the handlers empty it.
void apply_update_message(AppState& app, UpdateMessage message) { std::visit(MessageHandler{app}, message); }

void drain_update_messages(AppState& app) {
  // The value is empty both when nothing waits and when the sender is gone, so either ends the
  // loop.
  while (std::optional<UpdateMessage> message = app.update_messages.try_recv().value) {
    apply_update_message(app, std::move(*message));
  }
}

void launch_installer(AppState& app, UiContext& ui) {
  // One installer over this copy: once one has started (and the window may
  // still be open, asking about unsaved marks), no other is run.
  if (app.installer_started || app.update_state.kind != UpdateState::Kind::Ready) return;
  const InstallerLaunch launched = launch_installer(app.update_state.version, app.update_state.installer_path);
  switch (launched.outcome) {
    case InstallerLaunch::Outcome::Started:
      // The close goes through the frame's close guard like any other.
      app.installer_started = true;
      ui.close_window();
      break;
    case InstallerLaunch::Outcome::Blocked:
      // The marker is written; the next start offers no download of this version.
      app.update_state = state_of(UpdateState::Kind::Blocked, std::move(app.update_state.version));
      app.update_banner_dismissed = false;
      app.status_text = kBlocked.str();
      break;
    case InstallerLaunch::Outcome::Failed:
      app.status_text = format_text(kNotStarted, launched.error);
      break;
  }
}
