/*
 * Builds the version and web address texts from constants and plain string cutting. Both address
 * functions first reduce their input to its host and port, then differ in whether the port stays.
 */
#include "app/about.h"

#include "text.h"
#include "updater/installed_copy.h"
#include "version.h"

namespace {

constexpr Text kInstalled{"installed", "terpasang"};
constexpr Text kPortable{"portable", "portabel"};

// The address without its scheme, path, query or fragment.
std::string_view authority_of(std::string_view address) {
  if (const std::size_t scheme = address.find("://"); scheme != std::string_view::npos)
    address.remove_prefix(scheme + 3);
  // The path goes before the user part is looked for, so an @ inside a path is not taken for one.
  address = address.substr(0, address.find_first_of("/?#"));
  if (const std::size_t at = address.rfind('@'); at != std::string_view::npos) address.remove_prefix(at + 1);
  return address;
}

}  // namespace

std::string about_version_text(bool installed) {
  return fmt::format("{} ({})", APP_VERSION, (installed ? kInstalled : kPortable).get());
}

std::string this_copy_version_text() { return about_version_text(is_installed_copy()); }

std::string host_name_of(std::string_view address) {
  std::string_view authority = authority_of(address);
  // A bracketed IPv6 host has colons of its own: [::1]:8443 gives [::1], where a cut at the first
  // colon would leave only [.
  if (const std::size_t close = authority.find(']'); authority.starts_with('[') && close != std::string_view::npos)
    return std::string(authority.substr(0, close + 1));
  return std::string(authority.substr(0, authority.find(':')));
}

std::string home_page_of(std::string_view address) { return "https://" + std::string(authority_of(address)) + "/"; }
