// Loads a library the first time one of its functions is called. Calls can
// come from any thread: loading a library that is loaded already only counts
// it again, and every caller stores the same address in the slot.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "platform/lazy_table.h"

namespace {

[[noreturn]] void cannot_load(const char* what, const char* soname, const char* why) {
  std::fprintf(stderr, "Quillora cannot load %s from %s: %s\n", what, soname, why != nullptr ? why : "unknown error");
  std::abort();
}

}  // namespace

extern "C" void* quillora_lazy_resolve(unsigned long index) {
  if (index >= quillora_lazy_symbol_count) std::abort();
  const LazySymbol& symbol = quillora_lazy_symbols[index];
  const char* soname = quillora_lazy_libraries[symbol.library];
  // Global, as a library linked at start would be: modules the library
  // loads itself (print back ends, input methods) find its functions.
  void* library = dlopen(soname, RTLD_NOW | RTLD_GLOBAL);
  if (library == nullptr) cannot_load("the library", soname, dlerror());
  void* function = dlsym(library, symbol.name);
  if (function == nullptr) cannot_load(symbol.name, soname, dlerror());
  __atomic_store_n(&quillora_lazy_slots[index], function, __ATOMIC_RELEASE);
  return function;
}
