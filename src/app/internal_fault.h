#pragma once
// An internal fault: a failed invariant the program cannot go on from (such as
// a thread that cannot start). It is reported through the fault hook and the
// program stops.
#include <string>

[[noreturn]] void report_internal_fault(const std::string& text);
