#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

// The reverb's sample memory: sixteen reverb lines and the stereo pre-delay
// line, each a ring with its own write position. Behind each ring the line
// keeps a copy of the ring's first samples (its wrap copy), so that a block
// read starting near the end of the ring is one straight copy.
//
// The whole bank, positions and samples, is one allocation of about 170 MB,
// made and cleared by create(). It is only ever written and read in whole
// blocks: 16 samples per reverb line, 32 for the pre-delay line.
class DelayLineBank
{
public:
    static constexpr int lineCount = 17;
    static constexpr int reverbLineCount = 16;
    static constexpr int preDelayLine = 16;
    static constexpr int ringLength = 2502400;
    static constexpr int lineStride = 2502700;
    static constexpr int reverbBlockLength = 16;
    static constexpr int preDelayBlockLength = 32;
    static constexpr int totalSamples = lineCount * lineStride;

    // Allocates a bank with every sample and every write position at zero.
    static std::unique_ptr<DelayLineBank> create();

    // Appends one 16-sample block to each reverb line; block[j][n] is sample n
    // of line j's block.
    void writeLineBlock (const float (&block)[reverbLineCount][reverbBlockLength]) noexcept;

    // Copies the 16 samples of a reverb line that start |delay| + 1 samples
    // behind its write position.
    void readLineTap (float* destination, int delay, int line) const noexcept;

    // Where readLineTap would copy from: 16 readable samples.
    const float* lineTap (int delay, int line) const noexcept;

    // The 16 readable samples of a reverb line that start the given number of
    // samples (1 or more) behind its write position: lineTap for |delay| + 1.
    const float* lineSamplesBehind (int64_t distance, int line) const noexcept;

    // Appends one block of 32 floats (16 left samples, then 16 right) to the
    // pre-delay line.
    void writePreDelayBlock (const float* block) noexcept;

    // Copies the 32 samples of the pre-delay line that start |delay| samples
    // behind its write position; a delay of 32 returns the block just written.
    void readPreDelayBlock (float* destination, int delay) const noexcept;

    int32_t getWritePosition (int line) const noexcept { return writePosition[line]; }

    // Sample i of line l's ring (i up to lineStride - 1 reaches its spare samples).
    float getSample (int line, int index) const noexcept { return samples[line * lineStride + index]; }

    // The bank's one allocation, aligned for large memory pages.
    static void* operator new (std::size_t size);
    static void operator delete (void* memory) noexcept;

private:
    DelayLineBank() = default;

    static int wrapIntoRing (int64_t start) noexcept;

    // A ring's samples were last written one ring length ago and have long
    // left the caches: ask for the memory a few blocks before it is written.
    static void prepareForWrite (const float* ringAfterBlock) noexcept;
    static constexpr int prepareBlocksAhead = 2;

    int32_t writePosition[lineCount] {};
    alignas (64) float samples[totalSamples] {};
};

// The block operations run on the audio thread for every block; they are
// defined here so that the engine's inner loops can take them in whole.

inline int DelayLineBank::wrapIntoRing (int64_t start) noexcept
{
    if (start < 0)
    {
        start %= ringLength;

        if (start < 0)
            start += ringLength;
    }

    return static_cast<int> (start);
}

inline void DelayLineBank::prepareForWrite (const float* ringAfterBlock) noexcept
{
   #if defined(__GNUC__)
    // Blocks follow each other, so only the end of a block can reach a
    // cache line the blocks before have not touched.
    __builtin_prefetch (ringAfterBlock + (prepareBlocksAhead + 1) * reverbBlockLength - 1, 1);
   #else
    (void) ringAfterBlock;
   #endif
}

inline void DelayLineBank::writeLineBlock (const float (&block)[reverbLineCount][reverbBlockLength]) noexcept
{
    for (int line = 0; line < reverbLineCount; ++line)
    {
        float* ring = samples + line * lineStride;
        const int position = writePosition[line];

        if (position < reverbBlockLength)
            std::memcpy (ring + ringLength + position, block[line], sizeof (block[line]));

        std::memcpy (ring + position, block[line], sizeof (block[line]));
        prepareForWrite (ring + position);
        writePosition[line] = (position + reverbBlockLength) % ringLength;
    }
}

inline const float* DelayLineBank::lineSamplesBehind (int64_t distance, int line) const noexcept
{
    return samples + line * lineStride + wrapIntoRing (writePosition[line] - distance);
}

inline const float* DelayLineBank::lineTap (int delay, int line) const noexcept
{
    const int64_t distance = delay < 0 ? -static_cast<int64_t> (delay) : static_cast<int64_t> (delay);
    return lineSamplesBehind (distance + 1, line);
}

inline void DelayLineBank::writePreDelayBlock (const float* block) noexcept
{
    float* ring = samples + preDelayLine * lineStride;
    const int position = writePosition[preDelayLine];
    const size_t bytes = preDelayBlockLength * sizeof (float);

    if (position < preDelayBlockLength)
        std::memcpy (ring + ringLength + position, block, bytes);

    std::memcpy (ring + position, block, bytes);
    prepareForWrite (ring + position + reverbBlockLength);
    writePosition[preDelayLine] = (position + preDelayBlockLength) % ringLength;
}

inline void DelayLineBank::readPreDelayBlock (float* destination, int delay) const noexcept
{
    const int64_t distance = delay < 0 ? -static_cast<int64_t> (delay) : static_cast<int64_t> (delay);
    const int start = wrapIntoRing (writePosition[preDelayLine] - distance);
    std::memcpy (destination, samples + preDelayLine * lineStride + start, preDelayBlockLength * sizeof (float));
}
