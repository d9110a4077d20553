/*
 * Starts the installer detached and sorts the returned error number into an outcome: 0 is Started,
 * EPERM is Blocked once the marker is written, anything else is Failed with a text in the current
 * language.
 */
#include "updater/installer_launch.h"

#include <cerrno>

#include "error.h"
#include "platform/process.h"
#include "text.h"
#include "updater/blocked_marker.h"

namespace {
constexpr Text kStarting{"starting the installer", "menjalankan pemasang"};
}

std::vector<std::string> installer_arguments() {
  // Any language but Indonesian gives "/LANG=en".
  const char* language = current_language() == Language::Indonesian ? "id" : "en";
  return {"/SILENT",   "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
          "/ALLUSERS", "/RELAUNCH=1",       std::string("/LANG=") + language};
}

InstallerLaunch launch_installer(const std::string& version, const std::string& installer_path) {
  const int error = start_detached_process(installer_path, installer_arguments());
  if (error == 0) return {InstallerLaunch::Outcome::Started, {}};
  // An application-control policy refuses the exec itself with EPERM.
  if (error == EPERM) {
    // Later checks of this version then find the marker and do not download it again.
    write_blocked_marker(version);
    return {InstallerLaunch::Outcome::Blocked, {}};
  }
  return {InstallerLaunch::Outcome::Failed, system_error(error).context(kStarting.str()).to_string()};
}
