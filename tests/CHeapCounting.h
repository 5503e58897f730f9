#pragma once

// Interposes the C heap functions (malloc, calloc, realloc and free) of the
// program that includes this header, on glibc: each call is reported to
// noteCHeapCall with the address it was called from, then passed on to the
// functions that come after the program's (the C library's, or the address
// sanitizer's). Include it in exactly one source file of a program, which
// defines noteCHeapCall; the functions are exported, so that modules the
// program loads call them too.
//
// Not under the address sanitizer: its run time owns these functions and
// calls them while it starts, before code it checks can run.

#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__)
 #define KESTROVA_COUNTS_C_HEAP_CALLS 1
#else
 #define KESTROVA_COUNTS_C_HEAP_CALLS 0
#endif

#if KESTROVA_COUNTS_C_HEAP_CALLS

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

// Must not use the heap itself.
void noteCHeapCall (const void* caller) noexcept;

namespace CHeapCounting
{
    using MallocFunction = void* (*) (std::size_t);
    using CallocFunction = void* (*) (std::size_t, std::size_t);
    using ReallocFunction = void* (*) (void*, std::size_t);
    using FreeFunction = void (*) (void*);

    struct NextHeap
    {
        MallocFunction malloc = nullptr;
        CallocFunction calloc = nullptr;
        ReallocFunction realloc = nullptr;
        FreeFunction free = nullptr;
    };

    // Looking the functions up may itself ask for memory: that is served from
    // a small zeroed arena, never given back.
    inline thread_local bool lookingUp = false;
    alignas (std::max_align_t) inline char arena[8192];
    inline std::size_t arenaUsed = 0;

    inline bool inArena (const void* p)
    {
        return p >= arena && p < arena + sizeof (arena);
    }

    inline void* fromArena (std::size_t size)
    {
        constexpr auto align = alignof (std::max_align_t);
        const auto rounded = (size + align - 1) / align * align;
        if (arenaUsed + rounded > sizeof (arena))
            return nullptr;

        void* p = arena + arenaUsed;
        arenaUsed += rounded;
        return p;
    }

    inline const NextHeap& nextHeap()
    {
        static NextHeap heap;

        if (heap.free == nullptr && ! lookingUp)
        {
            lookingUp = true;
            heap.malloc = reinterpret_cast<MallocFunction> (::dlsym (RTLD_NEXT, "malloc"));
            heap.calloc = reinterpret_cast<CallocFunction> (::dlsym (RTLD_NEXT, "calloc"));
            heap.realloc = reinterpret_cast<ReallocFunction> (::dlsym (RTLD_NEXT, "realloc"));
            heap.free = reinterpret_cast<FreeFunction> (::dlsym (RTLD_NEXT, "free"));
            lookingUp = false;
        }

        return heap;
    }
}

#define KESTROVA_C_HEAP_EXPORTED __attribute__ ((visibility ("default")))

extern "C" KESTROVA_C_HEAP_EXPORTED void* malloc (std::size_t size) noexcept
{
    noteCHeapCall (__builtin_return_address (0));
    if (CHeapCounting::lookingUp)
        return CHeapCounting::fromArena (size);
    return CHeapCounting::nextHeap().malloc (size);
}

extern "C" KESTROVA_C_HEAP_EXPORTED void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteCHeapCall (__builtin_return_address (0));
    if (CHeapCounting::lookingUp)
        return CHeapCounting::fromArena (count * size);
    return CHeapCounting::nextHeap().calloc (count, size);
}

extern "C" KESTROVA_C_HEAP_EXPORTED void* realloc (void* p, std::size_t size) noexcept
{
    noteCHeapCall (__builtin_return_address (0));

    if (CHeapCounting::inArena (p))
    {
        void* moved = CHeapCounting::nextHeap().malloc (size);
        const auto available = static_cast<std::size_t> (CHeapCounting::arena + sizeof (CHeapCounting::arena) - static_cast<char*> (p));
        if (moved != nullptr)
            std::memcpy (moved, p, std::min (size, available));
        return moved;
    }

    return CHeapCounting::nextHeap().realloc (p, size);
}

extern "C" KESTROVA_C_HEAP_EXPORTED void free (void* p) noexcept
{
    if (p == nullptr)
        return;

    noteCHeapCall (__builtin_return_address (0));
    if (! CHeapCounting::inArena (p))
        CHeapCounting::nextHeap().free (p);
}

#undef KESTROVA_C_HEAP_EXPORTED

#endif
