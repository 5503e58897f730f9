#include "DelayLineBank.h"

#include <cstring>

static_assert (DelayLineBank::ringLength % DelayLineBank::reverbBlockLength == 0);
static_assert (DelayLineBank::ringLength % DelayLineBank::preDelayBlockLength == 0);
static_assert (DelayLineBank::lineStride - DelayLineBank::ringLength >= DelayLineBank::preDelayBlockLength);

std::unique_ptr<DelayLineBank> DelayLineBank::create()
{
    // The member initialisers zero every position and sample, spare ones included.
    return std::unique_ptr<DelayLineBank> (new DelayLineBank);
}

void DelayLineBank::readLineTap (float* destination, int delay, int line) const noexcept
{
    std::memcpy (destination, lineTap (delay, line), reverbBlockLength * sizeof (float));
}
