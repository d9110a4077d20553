#pragma once
// Page images are large (up to 8000 px wide) and short-lived. glibc raises
// its mmap threshold each time such a buffer is freed, after which the next
// ones come from the heap and their memory is kept when they are freed; a
// fixed threshold keeps every page image in its own mapping, returned to the
// system as soon as the image goes.
void keep_large_buffers_mapped();
