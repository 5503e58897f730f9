#pragma once

#include <cstddef>

// Counts the heap allocations and frees made on one thread while counting is
// on. This program defines and exports the global operator new and delete, so a
// plug-in module it loads binds its own allocations to them as well.
namespace AllocationCounter
{
    struct Counts
    {
        std::size_t allocations = 0;
        std::size_t frees = 0;
    };

    // Starts counting on the calling thread, from zero.
    void startOnThisThread() noexcept;

    // Stops counting on the calling thread and returns what it saw.
    Counts stopOnThisThread() noexcept;
}
