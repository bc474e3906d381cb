#include "platform/heap.h"

#include <malloc.h>

namespace platform {

void returnLargeBuffersToTheSystem()
{
    // A fixed threshold also stops the allocator from raising it after the first free.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

}  // namespace platform
