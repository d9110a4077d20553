#pragma once
// The fatal report: the last line of defence when no window can open or a
// thread faults. It logs to startup-error.log and shows an error box.
#include <optional>
#include <source_location>
#include <string>

// A modal error box captioned "Quillora" with no owner; without a display the
// text goes to standard error instead.
void show_error_box(const std::string& text);

// The box text: the message, then "Logged in:" and the log path when known.
std::string fatal_box_text(const std::string& message, const std::optional<std::string>& log_path);

// Writes the message to startup-error.log in the local folder (when there is
// one; failures ignored) and shows it with the log's path.
void report_fatal_error(const std::string& message);

// The body of the fault hook: "Quillora stopped because of an internal error."
// with the description, through report_fatal_error.
void report_panic(const std::string& description);

// Installs the fault hook (std::set_terminate). It prints the standard report
// to standard error, then the fatal report, then ends the process.
void install_fault_hook();

// A failed internal invariant: reports where it happened and ends the process.
[[noreturn]] void internal_fault(const std::string& message,
                                 std::source_location where = std::source_location::current());
