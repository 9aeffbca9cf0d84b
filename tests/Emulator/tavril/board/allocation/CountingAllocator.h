#pragma once

// The test executable's global allocator counts what it hands out while
// counting is on. Everything else it does is glibc's.

#include <cstdint>

namespace counting_allocator {

// Starts counting from zero.
void start();
// Stops counting and returns the allocations (malloc, calloc, realloc,
// aligned forms and every operator new) seen since start().
int64_t stop();

}  // namespace counting_allocator
