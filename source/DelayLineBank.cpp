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

int DelayLineBank::wrapIntoRing (int64_t start) noexcept
{
    if (start < 0)
    {
        start %= ringLength;

        if (start < 0)
            start += ringLength;
    }

    return static_cast<int> (start);
}

void DelayLineBank::writeLineBlock (const float (&block)[reverbLineCount][reverbBlockLength]) noexcept
{
    for (int line = 0; line < reverbLineCount; ++line)
    {
        float* ring = samples + line * lineStride;
        const int position = writePosition[line];
        const size_t bytes = sizeof (block[line]);

        if (position < reverbBlockLength)
            std::memcpy (ring + ringLength + position, block[line], bytes);

        std::memcpy (ring + position, block[line], bytes);
        writePosition[line] = (position + reverbBlockLength) % ringLength;
    }
}

const float* DelayLineBank::lineTap (int delay, int line) const noexcept
{
    const int64_t distance = delay < 0 ? -static_cast<int64_t> (delay) : static_cast<int64_t> (delay);
    const int start = wrapIntoRing (writePosition[line] - distance - 1);
    return samples + line * lineStride + start;
}

void DelayLineBank::readLineTap (float* destination, int delay, int line) const noexcept
{
    std::memcpy (destination, lineTap (delay, line), reverbBlockLength * sizeof (float));
}

void DelayLineBank::writePreDelayBlock (const float* block) noexcept
{
    float* ring = samples + preDelayLine * lineStride;
    const int position = writePosition[preDelayLine];
    const size_t bytes = preDelayBlockLength * sizeof (float);

    if (position < preDelayBlockLength)
        std::memcpy (ring + ringLength + position, block, bytes);

    std::memcpy (ring + position, block, bytes);
    writePosition[preDelayLine] = (position + preDelayBlockLength) % ringLength;
}

void DelayLineBank::readPreDelayBlock (float* destination, int delay) const noexcept
{
    const int64_t distance = delay < 0 ? -static_cast<int64_t> (delay) : static_cast<int64_t> (delay);
    const int start = wrapIntoRing (writePosition[preDelayLine] - distance);
    std::memcpy (destination, samples + preDelayLine * lineStride + start, preDelayBlockLength * sizeof (float));
}
