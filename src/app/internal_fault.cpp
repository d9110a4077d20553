#include "app/internal_fault.h"

#include "platform/fatal_report.h"

// Goes through the fault hook: the report on standard error, then the fatal report.
void report_internal_fault(const std::string& text) { internal_fault(text); }
