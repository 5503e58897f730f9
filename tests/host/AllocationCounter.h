#pragma once

#include <cstdint>

// Counts the heap allocations and frees made on the calling thread while
// counting is on, and on glibc the watched module's calls of the C heap
// functions. The host test program defines and exports the global
// allocation functions (see AllocationCounter.cpp), so a loaded plug-in's own
// calls to operator new and delete bind to them. Calls made from inside one
// watched module are counted apart from all others on the thread.
namespace AllocationCounter
{
    struct Counts
    {
        int allocations = 0;
        int releases = 0;
        int pluginAllocations = 0;
        int pluginReleases = 0;

        // Calls of malloc, calloc, realloc and free made from the watched
        // module (glibc without the address sanitizer only; 0 elsewhere).
        int pluginCHeapCalls = 0;
    };

    // Watches the loaded module that holds the given address (any function or
    // object of the plug-in); returns false when no module holds it.
    bool watchModuleHolding (const void* address);

    void start();
    Counts stop();

    template <typename Function>
    Counts count (Function&& function)
    {
        start();
        function();
        return stop();
    }
}
