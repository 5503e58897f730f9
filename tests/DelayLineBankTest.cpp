#include <gtest/gtest.h>

#include <vector>

#include "DelayLineBank.h"

namespace
{
    constexpr int ring = DelayLineBank::ringLength;
    constexpr int blocksPerRing = ring / DelayLineBank::reverbBlockLength;

    using LineBlock = float[DelayLineBank::reverbLineCount][DelayLineBank::reverbBlockLength];

    // Sample value that a line holds at a ring index after one full ring of
    // writeNumberedBlock calls: its index, plus a quarter per line number.
    float numbered (int line, int index) { return static_cast<float> (index) + 0.25f * static_cast<float> (line); }

    void writeNumberedBlock (DelayLineBank& bank, int blockIndex)
    {
        LineBlock block;

        for (int line = 0; line < DelayLineBank::reverbLineCount; ++line)
            for (int n = 0; n < DelayLineBank::reverbBlockLength; ++n)
                block[line][n] = numbered (line, blockIndex * DelayLineBank::reverbBlockLength + n);

        bank.writeLineBlock (block);
    }

    std::vector<float> tap (const DelayLineBank& bank, int delay, int line)
    {
        std::vector<float> samples (DelayLineBank::reverbBlockLength);
        bank.readLineTap (samples.data(), delay, line);
        return samples;
    }

    std::vector<float> preDelayBlock (const DelayLineBank& bank, int delay)
    {
        std::vector<float> samples (DelayLineBank::preDelayBlockLength);
        bank.readPreDelayBlock (samples.data(), delay);
        return samples;
    }
}

TEST (DelayLineBank, WrapCopyIsWrittenWhenABlockLandsAtPositionZero)
{
    const auto bank = DelayLineBank::create();

    const auto writeEveryLine = [&bank] (float value)
    {
        LineBlock block;
        for (auto& line : block)
            for (auto& sample : line)
                sample = value;
        bank->writeLineBlock (block);
    };

    const auto expectLines = [&bank] (int index, float value, int position)
    {
        for (int line = 0; line < DelayLineBank::reverbLineCount; ++line)
        {
            EXPECT_EQ (bank->getWritePosition (line), position) << "line " << line;
            for (int n = 0; n < 16; ++n)
                ASSERT_EQ (bank->getSample (line, index + n), value) << "line " << line << " index " << index + n;
        }
    };

    expectLines (0, 0.0f, 0);
    expectLines (ring, 0.0f, 0);
    EXPECT_EQ (bank->getSample (DelayLineBank::reverbLineCount - 1, DelayLineBank::lineStride - 1), 0.0f);

    writeEveryLine (1.0f);
    expectLines (0, 1.0f, 16);
    expectLines (ring, 1.0f, 16);

    for (int b = 1; b < blocksPerRing; ++b)
        writeEveryLine (2.0f);

    expectLines (ring - 16, 2.0f, 0);
    expectLines (ring, 1.0f, 0); // left alone while the ring went round

    writeEveryLine (3.0f);
    expectLines (0, 3.0f, 16);
    expectLines (ring, 3.0f, 16);
    expectLines (16, 2.0f, 16);
}

// One bank whose reverb lines went once round the ring with numbered samples:
// line l holds numbered (l, i) at ring index i and is at write position 0.
// The pre-delay line is untouched by that.
class NumberedDelayLineBank : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        bank = DelayLineBank::create().release();

        for (int b = 0; b < blocksPerRing; ++b)
            writeNumberedBlock (*bank, b);
    }

    static void TearDownTestSuite() { delete bank; bank = nullptr; }

    static std::vector<float> numberedRun (int line, std::initializer_list<std::pair<int, int>> ranges)
    {
        std::vector<float> samples;
        for (const auto& [first, last] : ranges)
            for (int i = first; i <= last; ++i)
                samples.push_back (numbered (line, i));
        return samples;
    }

    static inline DelayLineBank* bank = nullptr;
};

TEST_F (NumberedDelayLineBank, TapReadsStartBehindTheWritePosition)
{
    ASSERT_EQ (bank->getWritePosition (0), 0);

    for (const int line : { 0, 7, 15 })
    {
        SCOPED_TRACE (::testing::Message() << "line " << line);

        // Delay 5 at position 0: indexes 2,502,394 to 2,502,409, the last ten from the wrap copy.
        const auto behindZero = numberedRun (line, { { ring - 6, ring - 1 }, { 0, 9 } });
        EXPECT_EQ (tap (*bank, 5, line), behindZero);
        EXPECT_EQ (tap (*bank, -5, line), behindZero);

        // Delay 0 starts one sample behind the write position.
        EXPECT_EQ (tap (*bank, 0, line), numberedRun (line, { { ring - 1, ring - 1 }, { 0, 14 } }));

        // The longest delay the engine uses, and one past the ring.
        EXPECT_EQ (tap (*bank, 51998, line), numberedRun (line, { { ring - 51999, ring - 51984 } }));
        EXPECT_EQ (tap (*bank, ring + 4, line), numberedRun (line, { { ring - 5, ring - 1 }, { 0, 10 } }));
    }
}

TEST_F (NumberedDelayLineBank, PreDelayBlocksComeBackAfterTheirDelay)
{
    constexpr int blockLength = DelayLineBank::preDelayBlockLength;
    const std::vector<float> zeros (blockLength, 0.0f);

    // Nothing written yet: any delay reads zeros, however far it reaches.
    for (const int delay : { 32, 64, 3200, ring, 5 * ring + 32 })
        EXPECT_EQ (preDelayBlock (*bank, delay), zeros) << "delay " << delay;

    std::vector<std::vector<float>> written;

    for (int b = 0; b < 3; ++b)
    {
        std::vector<float> block (blockLength);
        for (int n = 0; n < blockLength; ++n)
            block[n] = static_cast<float> (100 * b + n + 1);

        bank->writePreDelayBlock (block.data());
        written.push_back (block);
    }

    EXPECT_EQ (bank->getWritePosition (DelayLineBank::preDelayLine), 3 * blockLength);
    EXPECT_EQ (preDelayBlock (*bank, 32), written[2]);
    EXPECT_EQ (preDelayBlock (*bank, -32), written[2]);
    EXPECT_EQ (preDelayBlock (*bank, 64), written[1]);
    EXPECT_EQ (preDelayBlock (*bank, 96), written[0]);
    EXPECT_EQ (preDelayBlock (*bank, 128), zeros);

    // A delay longer than the ring wraps as often as needed.
    EXPECT_EQ (preDelayBlock (*bank, 32 + ring), written[2]);
    EXPECT_EQ (preDelayBlock (*bank, 64 + 7 * ring), written[1]);

    // Reverb lines are untouched by the pre-delay line.
    EXPECT_EQ (bank->getWritePosition (DelayLineBank::reverbLineCount - 1), 0);
    EXPECT_EQ (bank->getSample (DelayLineBank::reverbLineCount - 1, 0), numbered (15, 0));
}
