/*
 * Runs the update checks on their own detached thread. Each check asks the API for the latest
 * release, compares it with this program's version, fetches the notes and then reports the release
 * as available, blocked or ready, downloading the installer first where that applies.
 * UpdaterMemory lives in the loop and carries a finished download from one check to the next.
 * Errors travel up as results, and the loop alone turns them into CheckFailed, so a failed check
 * never ends the thread.
 */
#include "updater/update_thread.h"

#include <pthread.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "text.h"
#include "updater/blocked_marker.h"
#include "updater/download.h"
#include "updater/http_agent.h"
#include "updater/release.h"
#include "updater/version_order.h"
#include "version.h"

namespace {

constexpr Text kCheckingLatest{"checking the latest version", "memeriksa versi terbaru"};
constexpr Text kReadingAnswer{"reading the API answer", "membaca jawaban API"};
constexpr Text kUnknownAddress{"unknown installer address", "alamat pemasang tidak dikenal"};

constexpr std::chrono::seconds kCheckInterval{21600};

// A failed send means the UI side is gone; the repaint is asked for anyway.
void tell(const Sender<UpdateMessage>& messages, const RepaintRequest& repaint, UpdateMessage message) {
  messages.send(std::move(message));
  if (repaint) repaint();
}

// Any failure at all gives no notes; it is never reported.
std::vector<Notes> fetch_release_notes(HttpAgent& agent, const UpdaterConfig& config, const std::string& latest) {
  // Notes are an extra: without them the update is still offered, with an empty list.
  HttpResult<std::string> body = agent.get_text(changelog_address(config));
  if (!body) return {};
  Result<std::vector<Notes>> notes = read_notes_list(*body);
  if (!notes) return {};
  return select_release_notes(std::move(*notes), latest);
}

}  // namespace

Result<void> check_installer_address(const std::string& address, const UpdaterConfig& config) {
  const std::string prefix = installer_address_prefix(config);
  // The prefix includes scheme, host and folder, so plain HTTP or another host fails. The ".."
  // test is needed because an address such as prefix + "../x" starts correctly and still leads out
  // of the folder.
  if (address.size() >= prefix.size() && address.starts_with(prefix) && address.find("..") == std::string::npos) {
    return {};
  }
  // The refused address is the error itself, with the context added to it.
  return fail(Error(address).context(kUnknownAddress.str()));
}

Result<void> check_for_update(UpdaterMemory& memory, bool manual, const Sender<UpdateMessage>& messages,
                              const RepaintRequest& repaint, const UpdaterConfig& config) {
  Result<HttpAgent> made = HttpAgent::create(config);
  if (!made) return fail(std::move(made.error()).context(kCheckingLatest.str()));
  HttpAgent& agent = *made;

  HttpResult<std::string> answer = agent.get_text(api_address(config));
  if (!answer) {
    // Only a failure of the request itself gets the context here; an error from reading the body
    // goes up unchanged.
    HttpError& e = answer.error();
    return fail(e.request ? std::move(e.error).context(kCheckingLatest.str()) : std::move(e.error));
  }
  Result<Release> release = read_release(*answer);
  if (!release) return fail(std::move(release.error()).context(kReadingAnswer.str()));
  const std::string latest = release->versi;  // as received, untrimmed

  // An equal or older release ends the check. An automatic check then stays silent; only a manual
  // one gets an answer.
  if (!is_newer_version(latest, APP_VERSION)) {
    if (manual) tell(messages, repaint, update_message::UpToDate{});
    return {};
  }

  std::vector<Notes> notes = fetch_release_notes(agent, config, latest);

  // Before the marker test: after a refusal in this run the same installer is offered again.
  if (memory.downloaded && memory.downloaded->version == latest) {
    // No second download: the path from the earlier check is offered again. The match is by exact
    // text, so "1.2" and "1.2.0" count as different downloads.
    tell(messages, repaint, update_message::Ready{latest, memory.downloaded->path, std::move(notes)});
    return {};
  }

  // A portable copy, or a release without an installer address, skips this block and is only told
  // that the version is available.
  if (memory.installed && release->url_pemasang) {
    const std::string& address = *release->url_pemasang;
    // Checked before the marker and before any request to it, so an unknown address is an error
    // even for a blocked version.
    if (Result<void> known = check_installer_address(address, config); !known) return known;
    if (is_version_blocked(latest)) {
      tell(messages, repaint, update_message::Blocked{latest, std::move(notes)});
      return {};
    }
    // `notes` is copied here because the Ready message below still needs it.
    tell(messages, repaint, update_message::Downloading{latest, notes});
    Result<std::string> path = download_installer(agent, address);
    if (!path) return fail(std::move(path.error()));
    // Set only after a successful download; after a failure the next check tries again.
    memory.downloaded = DownloadedInstaller{latest, *path};
    tell(messages, repaint, update_message::Ready{latest, *path, std::move(notes)});
    return {};
  }

  tell(messages, repaint, update_message::Available{latest, std::move(notes)});
  return {};
}

void run_update_thread(Sender<UpdateMessage> messages, Receiver<UpdateCheckRequest> requests, RepaintRequest repaint,
                       bool installed, UpdaterConfig config) {
  UpdaterMemory memory{std::nullopt, installed};
  bool manual = false;
  while (true) {
    if (Result<void> checked = check_for_update(memory, manual, messages, repaint, config); !checked) {
      tell(messages, repaint, update_message::CheckFailed{checked.error().to_string(), manual});
    }
    // The six hours count from the end of the check; each queued request is one check.
    TryRecv<UpdateCheckRequest> next = requests.recv_timeout(kCheckInterval);
    // The closed channel is noticed here, between checks, so a running check is finished first.
    if (next.disconnected) return;
    // A time-out brings no value, which makes the next check an automatic one.
    manual = next.value.has_value();
  }
}

Result<void> start_update_thread(Sender<UpdateMessage> messages, Receiver<UpdateCheckRequest> requests,
                                 RepaintRequest repaint, bool installed) {
  try {
    // The thread owns everything it uses, so nothing of the caller's has to outlive this call. If
    // the thread cannot start, the channel ends are destroyed with the lambda.
    std::thread thread([messages = std::move(messages), requests = std::move(requests), repaint = std::move(repaint),
                        installed]() mutable {
      // Linux limits a thread name to 15 characters; a longer one would be refused.
      pthread_setname_np(pthread_self(), "pembaruan");
      run_update_thread(std::move(messages), std::move(requests), std::move(repaint), installed);
    });
    thread.detach();
  } catch (const std::system_error& e) {
    return fail(e.what());
  }
  return {};
}
