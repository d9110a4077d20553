#pragma once
// The functions of the libraries the program loads on first use, as
// cmake/lazy_stubs.sh lists them, and what the stubs call to reach them.
struct LazySymbol {
  const char* name;
  unsigned library;  // index into quillora_lazy_libraries
};

extern "C" {
extern const char* const quillora_lazy_libraries[];  // sonames, ending with nullptr
extern const LazySymbol quillora_lazy_symbols[];
extern const unsigned long quillora_lazy_symbol_count;
// One slot a function: first the stub's own entry, then the real function.
extern void* quillora_lazy_slots[];
// Loads the function's library, fills its slot and returns the function.
void* quillora_lazy_resolve(unsigned long index);
}
