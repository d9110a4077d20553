/*
 * Turns a fatal failure into text and delivers it to standard error, a log file and a message box.
 * An internal fault stores its description for the current thread and calls std::terminate; the
 * installed hook then picks that text up, or describes the exception in flight, prints it, reports
 * it and aborts. The hook must be installed first, or std::terminate runs whichever handler was
 * there before and the stored description goes unread.
 */
#include "platform/fatal_report.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <typeinfo>

#include <fmt/format.h>

#include "platform/folders.h"
#include "text.h"
#include "utf8.h"

namespace {

// Written just before std::terminate and read by the hook, which runs on the same thread, so no
// lock is needed. Empty means that the fault came from elsewhere.
thread_local std::string t_fault_description;

// A message box needs a display that answers; without one SDL may report a
// box as shown that nobody can see.
bool has_display() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A non-empty Wayland name is taken at its word, while an X11 name counts only if a connection
  // opens.
  if (wayland != nullptr && *wayland != '\0') return true;
  const char* x11 = std::getenv("DISPLAY");
  if (x11 == nullptr || *x11 == '\0') return false;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

std::string demangle(const char* name) {
  int status = 0;
  // The demangler returns a malloc'ed buffer, hence std::free as the deleter. For example,
  // "St13runtime_error" becomes "std::runtime_error"; a name it rejects is returned unchanged.
  std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(name);
}

// What the standard handler would print, so that the report keeps its form.
std::string describe_current_fault() {
  // A stored internal fault takes precedence over an exception that happens to be in flight.
  if (!t_fault_description.empty()) return t_fault_description;
  std::exception_ptr current = std::current_exception();
  if (!current) return "terminate called without an active exception";
  const std::type_info* type = abi::__cxa_current_exception_type();
  std::string out = fmt::format("terminate called after throwing an instance of '{}'",
                                type != nullptr ? demangle(type->name()) : std::string("unknown"));
  // An exception_ptr cannot be inspected directly, so it is rethrown to reach what(). A thrown
  // int, say, has no what() and keeps just the type line.
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& error) {
    out += fmt::format("\n  what():  {}", error.what());
  } catch (...) {
  }
  return out;
}

[[noreturn]] void fault_hook() {
  const std::string description = describe_current_fault();
  // Printed and flushed before the report, because the message box can block until the user closes
  // it.
  std::fprintf(stderr, "%s\n", description.c_str());
  std::fflush(stderr);
  report_panic(description);
  // A terminate handler must not return.
  std::abort();
}

}  // namespace

void show_error_box(const std::string& text) {
  // SDL returns 0 on success; a box that could not be shown falls through to standard error.
  if (has_display() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Quillora", text.c_str(), nullptr) == 0) return;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

std::string fatal_box_text(const std::string& message, const std::optional<std::string>& log_path) {
  static constexpr Text kLogged{"{}\n\nLogged in:\n{}", "{}\n\nDicatat di:\n{}"};
  return log_path ? format_text(kLogged, message, *log_path) : message;
}

void report_fatal_error(const std::string& message) {
  std::optional<std::string> log_path;
  // The box names the log, so a folder whose name is not text counts as none.
  if (std::optional<std::string> folder = local_folder(); folder && is_valid_utf8(*folder)) {
    log_path = join_path(*folder, "startup-error.log");
    create_folders(*folder);
    // Truncation leaves just the latest report in the log.
    std::ofstream out(*log_path, std::ios::binary | std::ios::trunc);
    out << message;
  }
  show_error_box(fatal_box_text(message, log_path));
}

void report_panic(const std::string& description) {
  static constexpr Text kStopped{"Quillora stopped because of an internal error.\n\n{}",
                                 "Quillora berhenti karena kesalahan internal.\n\n{}"};
  report_fatal_error(format_text(kStopped, description));
}

void install_fault_hook() {
  std::set_terminate(fault_hook);
}

void internal_fault(const std::string& message, std::source_location where) {
  t_fault_description = fmt::format("internal fault at {}:{}:{}: {}", where.file_name(), where.line(),
                                    where.column(), message);
  std::terminate();
}
