/*
 * Replaces the allocation functions and operators of the whole executable with ones that pass the
 * work to glibc and count each request while counting is on. The C functions and the operators all
 * end in counted(), once per request, and start() and stop() bracket the code being measured. The
 * flag and the total are shared by all threads, so requests from other threads are counted too.
 */
#include "tests/Emulator/tavril/board/allocation/CountingAllocator.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
// glibc's own entry points. Calling malloc by its usual name from the replacement would come
// straight back to it and never end.
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *pointer);
}

namespace {

// Constant initialisation matters: malloc can be called before any constructor of a global object
// has run.
std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_allocations{0};

// Runs before the allocation, so a request that fails is counted as well.
inline void counted() {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}

void *alignedAllocation(size_t alignment, size_t size) {
  counted();
  return __libc_memalign(alignment, size);
}

}  // namespace

namespace counting_allocator {

void start() {
  // Zeroing comes first; the other way round, a request from another thread could be counted and
  // then wiped.
  g_allocations.store(0);
  g_counting.store(true);
}

int64_t stop() {
  g_counting.store(false);
  return g_allocations.load();
}

}  // namespace counting_allocator

extern "C" {

void *malloc(size_t size) noexcept {
  counted();
  return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) noexcept {
  counted();
  return __libc_calloc(count, size);
}

// Counts one per call, even if the block shrinks or stays in place.
void *realloc(void *pointer, size_t size) noexcept {
  counted();
  return __libc_realloc(pointer, size);
}

void *aligned_alloc(size_t alignment, size_t size) noexcept { return alignedAllocation(alignment, size); }

void *memalign(size_t alignment, size_t size) noexcept { return alignedAllocation(alignment, size); }

int posix_memalign(void **out, size_t alignment, size_t size) noexcept {
  void *p = alignedAllocation(alignment, size);
  // The error is the return value, and *out is left untouched.
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}

// Takes blocks from any of the forms above, aligned or not, and counts nothing.
void free(void *pointer) noexcept { __libc_free(pointer); }

}  // extern "C"

// Every operator new goes through malloc (counted there); delete through free.
void *operator new(size_t size) {
  // Asks for at least one byte, because malloc(0) may return null and that would be taken here for
  // a failure.
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void *operator new[](size_t size) { return operator new(size); }
// The nothrow forms return null on failure instead of throwing.
void *operator new(size_t size, const std::nothrow_t &) noexcept { return std::malloc(size ? size : 1); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return std::malloc(size ? size : 1); }
// Counted in alignedAllocation(), without passing through malloc, so it still adds just one.
void *operator new(size_t size, std::align_val_t alignment) {
  if (void *p = alignedAllocation(size_t(alignment), size ? size : 1)) return p;
  throw std::bad_alloc();
}
void *operator new[](size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void operator delete(void *pointer) noexcept { std::free(pointer); }
void operator delete[](void *pointer) noexcept { std::free(pointer); }
void operator delete(void *pointer, size_t) noexcept { std::free(pointer); }
void operator delete[](void *pointer, size_t) noexcept { std::free(pointer); }
// Memory from memalign is released with plain free, so the alignment and size arguments are not
// needed.
void operator delete(void *pointer, std::align_val_t) noexcept { std::free(pointer); }
void operator delete[](void *pointer, std::align_val_t) noexcept { std::free(pointer); }
void operator delete(void *pointer, size_t, std::align_val_t) noexcept { std::free(pointer); }
void operator delete[](void *pointer, size_t, std::align_val_t) noexcept { std::free(pointer); }
