#pragma once
// Opens a web address in the desktop's default browser.
#include <string>

// Starts xdg-open with the address, detached (own session, no terminal I/O),
// and does not wait for it. A failure to start it is ignored.
void open_in_browser(const std::string& address);
