#pragma once
// Starting a verified installer, and telling a refusal by the system's
// application control apart from other failures.
#include <string>
#include <vector>

struct InstallerLaunch {
  enum class Outcome { Started, Blocked, Failed };
  Outcome outcome = Outcome::Failed;
  std::string error;  // for Failed: the whole chain, starting with "starting the installer"
};

// The seven installer arguments, the language one last.
std::vector<std::string> installer_arguments();

// Starts the installer with installer_arguments(), not waited for. An exec
// that the system's application control refuses (EPERM) writes the blocked
// marker for this version and gives Blocked. The caller then closes the
// window (Started), shows the refusal (Blocked) or the error (Failed).
InstallerLaunch launch_installer(const std::string& version, const std::string& installer_path);
