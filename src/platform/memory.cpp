#include "platform/memory.h"

#include <malloc.h>

void keep_large_buffers_mapped() {
  // Setting the threshold also turns off its dynamic adjustment.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}
