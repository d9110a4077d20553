#pragma once
#include <cstddef>

// Page images are large (up to 8000 px wide) and short-lived. glibc raises
// its mmap threshold each time such a buffer is freed, after which the next
// ones come from the heap and their memory is kept when they are freed; a
// fixed threshold keeps every page image in its own mapping, returned to the
// system as soon as the image goes.
void keep_large_buffers_mapped();

// Gives back the resident pages of read-only data mapped from the program's
// own file (the embedded engine image, read once to compare and copy it):
// they are read from the file again should they be touched. Only whole pages
// inside the range go. Never for heap or other writable memory, whose pages
// would come back zeroed.
void release_file_backed_pages(const void* data, std::size_t size);

// Hands the heap's free memory back to the system: after a render that made
// and dropped hundreds of megabytes of small objects, glibc keeps them.
void release_free_heap();
