#include "app/internal_fault.h"

#include <cstdio>
#include <cstdlib>

void report_internal_fault(const std::string& text) {
  std::fprintf(stderr, "internal fault: %s\n", text.c_str());
  std::fflush(stderr);
  std::abort();
}
