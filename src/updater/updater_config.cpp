/*
 * Fills the configuration from the build settings and builds the service addresses from whichever
 * configuration is passed in, so other hosts need no other code.
 */
#include "updater/updater_config.h"

// QUILLORA_UPDATE_API_HOST and QUILLORA_UPDATE_ASSET_HOST are build settings,
// given to this file alone.
UpdaterConfig built_in_updater_config() { return {QUILLORA_UPDATE_API_HOST, QUILLORA_UPDATE_ASSET_HOST, ""}; }

// The closing slash matters to the prefix test: without it a sibling folder such as "linux-old"
// would match too.
std::string installer_address_prefix(const UpdaterConfig& config) {
  return "https://" + config.asset_host + "/apps/quillora/linux/";
}

std::string api_address(const UpdaterConfig& config) { return "https://" + config.api_host + "/api/aplikasi/quillora"; }

std::string changelog_address(const UpdaterConfig& config) {
  return "https://" + config.asset_host + "/apps/quillora/linux/changelog.json";
}
