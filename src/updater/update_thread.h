#pragma once
// The update thread "pembaruan": a check at start, then one every six hours
// and one per request, each reported to the UI thread as UpdateMessage values.
#include <optional>
#include <string>

#include "channel.h"
#include "error.h"
#include "repaint.h"
#include "updater/update_message.h"
#include "updater/updater_config.h"

struct DownloadedInstaller {
  std::string version;
  std::string path;
};

// What the thread keeps from one check to the next; lost when the program ends.
struct UpdaterMemory {
  std::optional<DownloadedInstaller> downloaded;
  bool installed = false;  // is_installed_copy, taken once before the thread starts
};

// The address must start with the asset host's installer folder over HTTPS
// and hold no "..".
Result<void> check_installer_address(const std::string& address, const UpdaterConfig& config);

// One check. It sends its own messages (never CheckFailed: the loop does),
// each followed by a repaint request.
Result<void> check_for_update(UpdaterMemory& memory, bool manual, const Sender<UpdateMessage>& messages,
                              const RepaintRequest& repaint, const UpdaterConfig& config);

// The thread body; returns when the request channel is closed.
void run_update_thread(Sender<UpdateMessage> messages, Receiver<UpdateCheckRequest> requests, RepaintRequest repaint,
                       bool installed, UpdaterConfig config = built_in_updater_config());

// Starts run_update_thread, detached, on a thread named "pembaruan", with the
// hosts this build was made for. The error is the system's.
Result<void> start_update_thread(Sender<UpdateMessage> messages, Receiver<UpdateCheckRequest> requests,
                                 RepaintRequest repaint, bool installed);
