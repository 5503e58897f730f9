/*
 * Replaces the global operator new and delete so that every allocation and free made on a thread
 * is counted while that thread has counting on. startOnThisThread resets the thread's counts and
 * turns counting on; stopOnThisThread turns it off and returns what was counted. The two must be
 * called on the same thread.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    // Both are thread_local, so allocations on other threads never reach these counts, and a new
    // thread starts with counting off.
    thread_local bool countingHere = false;
    thread_local AllocationCounter::Counts countsHere;

    void* allocate (std::size_t size)
    {
        if (countingHere)
            ++countsHere.allocations;

        // malloc(0) may return null, so one byte is asked for instead, because operator new must
        // return a non-null pointer; a real failure throws std::bad_alloc as the standard new
        // does.
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (countingHere)
            ++countsHere.allocations;

        const auto align = static_cast<std::size_t> (alignment);
        // aligned_alloc wants a size that is a multiple of the alignment, so size 40 with
        // alignment 32 rounds to (40 + 31) / 32 * 32 = 64; a size of 0 asks for one alignment
        // unit.
        const auto rounded = (size + align - 1) / align * align;

        if (auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
            return p;

        throw std::bad_alloc();
    }

    void release (void* p) noexcept
    {
        // Deleting a null pointer does nothing and is not counted as a free.
        if (p == nullptr)
            return;

        if (countingHere)
            ++countsHere.frees;

        // Plain and aligned blocks are both released with free, which accepts memory from
        // aligned_alloc.
        std::free (p);
    }
}

namespace AllocationCounter
{
    void startOnThisThread() noexcept
    {
        countsHere = {};
        countingHere = true;
    }

    Counts stopOnThisThread() noexcept
    {
        countingHere = false;
        return countsHere;
    }
}

// Exported, so that a loaded module's calls bind here.
#if defined (_WIN32)
 #define EXPORTED
#else
 // Default visibility keeps these operators exported even in a build that hides symbols by
 // default.
 #define EXPORTED __attribute__ ((visibility ("default")))
#endif

EXPORTED void* operator new (std::size_t size) { return allocate (size); }
EXPORTED void* operator new[] (std::size_t size) { return allocate (size); }
EXPORTED void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow form turns bad_alloc into a null return, and it is counted like any other
    // allocation.
    try { return allocate (size); } catch (...) { return nullptr; }
}
EXPORTED void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
EXPORTED void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
EXPORTED void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
EXPORTED void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}
EXPORTED void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

// Every delete form ignores its size, alignment and nothrow arguments and goes through release.
EXPORTED void operator delete (void* p) noexcept { release (p); }
EXPORTED void operator delete[] (void* p) noexcept { release (p); }
EXPORTED void operator delete (void* p, std::size_t) noexcept { release (p); }
EXPORTED void operator delete[] (void* p, std::size_t) noexcept { release (p); }
EXPORTED void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
EXPORTED void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
EXPORTED void operator delete (void* p, std::align_val_t) noexcept { release (p); }
EXPORTED void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
EXPORTED void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
EXPORTED void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
