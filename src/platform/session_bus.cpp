/*
 * Puts a failing bus address into the process's own environment and notes that in a flag, by which
 * child_environment later drops the entry from its copy.
 */
#include "platform/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

constexpr const char* kVariable = "DBUS_SESSION_BUS_ADDRESS";
// An address of a transport nobody implements: every client fails to connect
// at once and none tries to start a bus.
constexpr const char* kNoBus = "disabled:";

bool address_set_here = false;

}  // namespace

bool session_bus_present(const char* address, const char* runtime_dir) {
  if (address != nullptr && *address != '\0') return true;
  if (runtime_dir == nullptr || *runtime_dir != '/') return false;
  struct stat info {};
  const std::string socket = std::string(runtime_dir) + "/bus";
  return stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void keep_session_bus_from_starting() {
  if (session_bus_present(std::getenv(kVariable), std::getenv("XDG_RUNTIME_DIR"))) return;
  // Overwriting (1) matters: a variable that is set but empty also gets here, and 0 would leave it
  // empty.
  address_set_here = setenv(kVariable, kNoBus, 1) == 0;
}

std::vector<std::string> child_environment() {
  std::vector<std::string> out;
  const std::size_t length = std::strlen(kVariable);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The '=' test spares longer names that merely begin alike; strncmp matching first keeps the
    // index inside the entry.
    if (address_set_here && std::strncmp(*entry, kVariable, length) == 0 && (*entry)[length] == '=') continue;
    out.emplace_back(*entry);
  }
  return out;
}
