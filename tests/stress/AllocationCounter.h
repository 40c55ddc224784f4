#pragma once

namespace corvessa::test
{

// Counts heap allocations (malloc, calloc, realloc, aligned forms, and so every
// operator new) made on the calling thread while it lives. The stress
// executable replaces the C allocator's entry points to do so; a build with
// AddressSanitizer keeps the sanitizer's own and counts nothing.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    long count() const noexcept;
    static bool available() noexcept;
};

} // namespace corvessa::test
