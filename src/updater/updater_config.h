#pragma once
// Where the update thread asks: the maker's API and asset hosts, and the
// trusted roots. The program always uses the built-in record, fixed at build
// time; only tests build another one (a loopback server and its own CA).
#include <string>

struct UpdaterConfig {
  std::string api_host;    // host[:port], reached over HTTPS
  std::string asset_host;  // host[:port], reached over HTTPS
  std::string ca_file;     // empty: the HTTP client's built-in root set
};

// The hosts this build was configured with, and the built-in roots.
UpdaterConfig built_in_updater_config();

// "https://" + asset host + the folder that every installer lives in.
std::string installer_address_prefix(const UpdaterConfig& config);
std::string api_address(const UpdaterConfig& config);
std::string changelog_address(const UpdaterConfig& config);
