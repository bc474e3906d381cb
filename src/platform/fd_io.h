#pragma once
// Whole reads and writes on a file descriptor, retried when a signal interrupts them.
#include <cstddef>
#include <sys/types.h>

namespace platform {

// Reads until `size` bytes are in or the file ends; the count read, -1 when a read fails.
ssize_t readFully(int fd, void* buffer, size_t size);
// Writes all `size` bytes; false when a write fails or writes nothing.
bool writeFully(int fd, const void* data, size_t size);

}  // namespace platform
