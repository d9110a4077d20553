/*
 * Measures how long after the process began each start-up step was first reached. startup_step and
 * startup_step_reached share one Profile, built by whichever call comes first, which fixes the on
 * switch and the start time for the rest of the run. Each step has its own atomic flag, so threads
 * can report steps without a lock.
 */
#include "startup_profile.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Indexed by StartupStep, so the order must follow the enum. The size comes from Count: a name
// left out would be a null pointer at the end, not a compile error.
constexpr std::array<const char*, static_cast<std::size_t>(StartupStep::Count)> kNames = {
    "main entered",
    "engine thread started",
    "engine library prepared",
    "engine library loaded",
    "SDL started",
    "window created",
    "font atlas built",
    "graphics context ready",
    "window shown",
    "application object made",
    "document loaded",
    "page sizes read",
    "Opened sent",
    "first RenderPage taken",
    "first page rendered",
    "page texture uploaded",
    "first frame drawn",
    "first frame with the page drawn",
    "GTK started",
};

bool profile_wanted() {
  const char* value = std::getenv("QUILLORA_PROFILE");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// CLOCK_BOOTTIME also counts time spent suspended, as the kernel's start time does, so the two can
// be subtracted.
double boot_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// When the process started, in seconds since boot (the kernel keeps it in
// clock ticks, so it is exact to 1/CLK_TCK).
double process_start_seconds() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The last ')' is searched for, since the name may hold that character too.
  const std::size_t close = text.rfind(')');  // the command name may hold spaces
  if (close == std::string::npos) return boot_seconds();
  // Skipping ") " makes field 3 the first one read, so 20 reads end at 3 + 19 = 22.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Field 22 (starttime) is the 20th after the name.
  for (int i = 0; i < 20 && fields >> field; ++i) {
  }
  const long ticks = ::sysconf(_SC_CLK_TCK);
  // At 100 ticks a second, 123456 becomes 1234.56 s.
  return ticks > 0 ? std::strtod(field.c_str(), nullptr) / static_cast<double>(ticks) : boot_seconds();
}

struct Profile {
  bool on = profile_wanted();
  // Declared after on, which it reads; while the profile is off, /proc is left alone.
  double start = on ? process_start_seconds() : 0;
  std::array<std::atomic<bool>, kNames.size()> reached{};
};

Profile& profile() {
  static Profile instance;
  return instance;
}

}  // namespace

void startup_step(StartupStep step) {
  Profile& p = profile();
  if (!p.on) return;
  const auto index = static_cast<std::size_t>(step);
  // exchange returns the old value, so of two threads arriving together just one sees false and
  // prints.
  if (index >= kNames.size() || p.reached[index].exchange(true)) return;
  char thread[16] = "?";
  ::pthread_getname_np(::pthread_self(), thread, sizeof thread);
  std::fprintf(stderr, "quillora profile: %7.1f ms  %s  [%s]\n", (boot_seconds() - p.start) * 1e3, kNames[index],
               thread);
}

bool startup_step_reached(StartupStep step) {
  Profile& p = profile();
  const auto index = static_cast<std::size_t>(step);
  return p.on && index < kNames.size() && p.reached[index].load();
}
