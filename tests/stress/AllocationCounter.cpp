#include "AllocationCounter.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define CORVESSA_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVESSA_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef CORVESSA_COUNT_ALLOCATIONS
#define CORVESSA_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Plain thread-locals in the executable itself: reading them allocates nothing.
thread_local bool counting = false;
thread_local long allocations = 0;
} // namespace

#if CORVESSA_COUNT_ALLOCATIONS
namespace
{
inline void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}
} // namespace

// The C library's allocator under its internal names; the public names below
// take their place for the whole process (shared libraries included), so an
// allocation made anywhere on a counting thread is seen.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL
        *out = __libc_memalign (alignment, size);
        return *out != nullptr ? 0 : 12; // ENOMEM
    }
}
#endif

namespace corvessa::test
{
ScopedAllocationCount::ScopedAllocationCount()
{
    allocations = 0;
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount() { counting = false; }

long ScopedAllocationCount::count() const noexcept { return allocations; }

bool ScopedAllocationCount::available() noexcept { return CORVESSA_COUNT_ALLOCATIONS != 0; }
} // namespace corvessa::test
