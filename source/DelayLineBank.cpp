#include "DelayLineBank.h"

#include <cstring>
#include <new>

#if defined(__linux__)
 #include <sys/mman.h>
#endif

static_assert (DelayLineBank::ringLength % DelayLineBank::reverbBlockLength == 0);
static_assert (DelayLineBank::ringLength % DelayLineBank::preDelayBlockLength == 0);
static_assert (DelayLineBank::lineStride - DelayLineBank::ringLength >= DelayLineBank::preDelayBlockLength);

namespace
{
    constexpr std::size_t largePageSize = 2 * 1024 * 1024;
}

void* DelayLineBank::operator new (std::size_t size)
{
    void* memory = ::operator new (size, std::align_val_t { largePageSize });

   #if defined(__linux__)
    // The lines are read and written all over: large pages keep the address
    // translations few. Only advice; the bank works the same without it.
    ::madvise (memory, size, MADV_HUGEPAGE);
   #endif

    return memory;
}

void DelayLineBank::operator delete (void* memory) noexcept
{
    ::operator delete (memory, std::align_val_t { largePageSize });
}

std::unique_ptr<DelayLineBank> DelayLineBank::create()
{
    // The member initialisers zero every position and sample, spare ones included.
    return std::unique_ptr<DelayLineBank> (new DelayLineBank);
}

void DelayLineBank::readLineTap (float* destination, int delay, int line) const noexcept
{
    std::memcpy (destination, lineTap (delay, line), reverbBlockLength * sizeof (float));
}
