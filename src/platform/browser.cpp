#include "platform/browser.h"

#include "platform/process.h"

void open_in_browser(const std::string& address) {
  // xdg-open blocks while the browser it started runs, and must not hold the
  // program's terminal: it starts detached, and a failure is ignored.
  start_detached_process("xdg-open", {address}, ProgramLookup::SearchPath);
}
