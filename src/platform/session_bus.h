#pragma once
// Without a session bus, libdbus and GLib start one on first use
// (dbus-launch through the X server), which takes seconds and leaves a daemon
// behind. SDL asks for the bus while its video starts (input method, screen
// saver) and GTK's accessibility bridge when the first dialog opens; none of
// them needs one. Here, before any thread starts, the program points them at
// an address that fails at once; child processes get the environment as it was.
#include <string>
#include <vector>

// True when a session bus can be reached without starting one: the address
// variable is set, or the per-user socket $XDG_RUNTIME_DIR/bus exists.
bool session_bus_present(const char* address, const char* runtime_dir);

// Sets the failing address when no session bus is present. Before any thread.
void keep_session_bus_from_starting();

// The environment for a child process: the program's own, without the
// address set above.
std::vector<std::string> child_environment();
