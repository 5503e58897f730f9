/*
 * Counts heap allocations and releases on the calling thread by defining and exporting the
 * program's global operator new and delete, which allocate with malloc or aligned_alloc and
 * release with free. Each of these operators records its caller's return address. While counting
 * is on, every call is added to a total, and calls whose address falls inside one watched module's
 * loaded range are also added to separate plug-in counts. watchModuleHolding sets that range.
 * start resets the thread's counts and turns counting on, and stop turns it off and returns them.
 * When C heap counting is compiled in, noteCHeapCall counts the watched module's C heap calls the
 * same way.
 */
#include "AllocationCounter.h"
#include "CHeapCounting.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
    // Per-thread state, so only allocations made between start and stop on the same thread are
    // counted, and other threads' heap traffic never mixes in.
    thread_local bool counting = false;
    thread_local AllocationCounter::Counts counts;

    // Shared by all threads and written only by watchModuleHolding; the range is half-open, so end
    // is one past the last mapped byte.
    std::uintptr_t watchedBegin = 0, watchedEnd = 0;

    bool fromWatchedModule (const void* caller)
    {
        const auto address = reinterpret_cast<std::uintptr_t> (caller);
        return address >= watchedBegin && address < watchedEnd;
    }

    // noinline keeps the allocation functions' own return addresses the callers'.
    [[gnu::noinline]] void noteAllocation (const void* caller)
    {
        // With counting off nothing is recorded, but the caller still gets its memory.
        if (! counting)
            return;

        ++counts.allocations;
        if (fromWatchedModule (caller))
            ++counts.pluginAllocations;
    }

    [[gnu::noinline]] void noteRelease (const void* p, const void* caller)
    {
        // Deleting a null pointer does nothing, so it is not counted as a release.
        if (! counting || p == nullptr)
            return;

        ++counts.releases;
        if (fromWatchedModule (caller))
            ++counts.pluginReleases;
    }

    // There is no total for C heap calls; only those made from the watched module are counted.
    [[gnu::noinline]] void noteCHeapCallFrom (const void* caller) noexcept
    {
        if (counting && fromWatchedModule (caller))
            ++counts.pluginCHeapCalls;
    }

    // Alignment 0 selects plain malloc. A zero size becomes 1 so that a request never yields a
    // null result. aligned_alloc needs a size that is a multiple of the alignment, so the size is
    // rounded up: a size of 100 with alignment 64 gives (100 + 63) / 64 * 64 = 128.
    void* allocate (std::size_t size, std::size_t alignment = 0)
    {
        void* p = nullptr;
        if (alignment == 0)
            p = std::malloc (size == 0 ? 1 : size);
        else
            p = std::aligned_alloc (alignment, ((size == 0 ? 1 : size) + alignment - 1) / alignment * alignment);

        // The throwing forms of operator new must report failure with std::bad_alloc rather than
        // return null.
        if (p == nullptr)
            throw std::bad_alloc();

        return p;
    }

    // Used by the nothrow forms, turning any allocation failure into a null result.
    void* allocateOrNull (std::size_t size, std::size_t alignment = 0) noexcept
    {
        try { return allocate (size, alignment); } catch (...) { return nullptr; }
    }
}

// dladdr gives the base of the object file that holds the address. The phdr walk then finds the
// loaded module whose PT_LOAD segments cover that base and takes the span from its lowest segment
// start to its highest segment end. The result is false when dladdr fails or no module's span
// covers the base.
bool AllocationCounter::watchModuleHolding (const void* address)
{
    Dl_info info {};
    if (::dladdr (address, &info) == 0 || info.dli_fbase == nullptr)
        return false;

    // Carries the base into the callback and the found range back out through its data pointer.
    struct Search
    {
        const void* base;
        std::uintptr_t begin = 0, end = 0;
    } search { info.dli_fbase };

    ::dl_iterate_phdr ([] (dl_phdr_info* module, std::size_t, void* data)
    {
        auto& s = *static_cast<Search*> (data);
        // Starting at UINTPTR_MAX and 0 lets the first segment set both ends; a module without
        // PT_LOAD segments keeps begin above end and fails the base test.
        std::uintptr_t begin = UINTPTR_MAX, end = 0;

        for (int i = 0; i < module->dlpi_phnum; ++i)
        {
            const auto& header = module->dlpi_phdr[i];
            if (header.p_type != PT_LOAD)
                continue;

            // dlpi_addr is the load bias. For example, segments at bias+0x1000 of size 0x500 and
            // at bias+0x3000 of size 0x200 give the range [bias+0x1000, bias+0x3200).
            const auto start = module->dlpi_addr + header.p_vaddr;
            begin = std::min<std::uintptr_t> (begin, start);
            end = std::max<std::uintptr_t> (end, start + header.p_memsz);
        }

        const auto base = reinterpret_cast<std::uintptr_t> (s.base);
        // Returning 0 moves on to the next module; returning nonzero stops the walk.
        if (base < begin || base >= end)
            return 0;

        s.begin = begin;
        s.end = end;
        return 1;
    }, &search);

    // If no module matched, the range becomes empty and the function returns false.
    watchedBegin = search.begin;
    watchedEnd = search.end;
    return watchedEnd > watchedBegin;
}

void AllocationCounter::start()
{
    // Reset before enabling, so nothing from an earlier session carries over.
    counts = {};
    counting = true;
}

AllocationCounter::Counts AllocationCounter::stop()
{
    counting = false;
    return counts;
}

// The program's global allocation functions, exported (the program is linked
// with ENABLE_EXPORTS) so that the plug-ins it loads call these.
#define KESTROVA_EXPORTED __attribute__ ((visibility ("default")))
// Evaluated inside each operator, it yields the address of the code that called new or delete,
// which is what gets compared against the watched range.
#define KESTROVA_CALLER __builtin_return_address (0)

// Array and scalar forms share one path: count once, then allocate.
KESTROVA_EXPORTED void* operator new (std::size_t size) { noteAllocation (KESTROVA_CALLER); return allocate (size); }
KESTROVA_EXPORTED void* operator new[] (std::size_t size) { noteAllocation (KESTROVA_CALLER); return allocate (size); }
KESTROVA_EXPORTED void* operator new (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation (KESTROVA_CALLER); return allocateOrNull (size); }
KESTROVA_EXPORTED void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation (KESTROVA_CALLER); return allocateOrNull (size); }
KESTROVA_EXPORTED void* operator new (std::size_t size, std::align_val_t a) { noteAllocation (KESTROVA_CALLER); return allocate (size, (std::size_t) a); }
KESTROVA_EXPORTED void* operator new[] (std::size_t size, std::align_val_t a) { noteAllocation (KESTROVA_CALLER); return allocate (size, (std::size_t) a); }
KESTROVA_EXPORTED void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { noteAllocation (KESTROVA_CALLER); return allocateOrNull (size, (std::size_t) a); }
KESTROVA_EXPORTED void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { noteAllocation (KESTROVA_CALLER); return allocateOrNull (size, (std::size_t) a); }

// Every delete form ignores the size and alignment arguments, because memory from both malloc and
// aligned_alloc is released with free.
KESTROVA_EXPORTED void operator delete (void* p) noexcept { noteRelease (p, KESTROVA_CALLER); std::free (p); }
KESTROVA_EXPORTED void operator delete[] (void* p) noexcept { noteRelease (p, KESTROVA_CALLER); std::free (p); }
KESTROVA_EXPORTED void operator delete (void* p, std::size_t) noexcept { noteRelease (p, KESTROVA_CALLER); std::free (p); }
KESTROVA_EXPORTED void operator delete[] (void* p, std::size_t) noexcept { noteRelease (p, KESTROVA_CALLER); std::free (p); }
KESTROVA_EXPORTED void operator delete (void* p, const std::nothrow_t&) noexcept { noteRelease (p, KESTROVA_CALLER); std::free (p); }
KESTROVA_EXPORTED void operator delete[] (void* p, const std::nothrow_t&) noexcept { noteRelease (p, KESTROVA_CALLER); std::free (p); }
KESTROVA_EXPORTED void operator delete (void* p, std::align_val_t) noexcept { noteRelease (p, KESTROVA_CALLER); std::free (p); }
KESTROVA_EXPORTED void operator delete[] (void* p, std::align_val_t) noexcept { noteRelease (p, KESTROVA_CALLER); std::free (p); }
KESTROVA_EXPORTED void operator delete (void* p, std::size_t, std::align_val_t) noexcept { noteRelease (p, KESTROVA_CALLER); std::free (p); }
KESTROVA_EXPORTED void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { noteRelease (p, KESTROVA_CALLER); std::free (p); }
KESTROVA_EXPORTED void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { noteRelease (p, KESTROVA_CALLER); std::free (p); }
KESTROVA_EXPORTED void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { noteRelease (p, KESTROVA_CALLER); std::free (p); }

#if KESTROVA_COUNTS_C_HEAP_CALLS
// Exported hook that hands the caller's address to the noinline counter.
void noteCHeapCall (const void* caller) noexcept
{
    noteCHeapCallFrom (caller);
}
#endif
