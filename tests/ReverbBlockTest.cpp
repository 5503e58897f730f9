/*
 * The tests drive ReverbEngine's block processing directly, with no processor around it. Each test
 * sets a room with updateRoomParameters, fixes coefficients with initialiseCoefficients or
 * updateTargetCoefficients, and then calls processReverbBlock on 32 interleaved floats, which is
 * 16 stereo frames. The tests read the engine's public counters and coefficient sets, and the
 * samples written into the DelayLineBank.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "FixedParameterSource.h"
#include "ReverbEngine.h"

// The engine's 16-frame block, driven without a processor.
class ReverbBlock : public ::testing::Test
{
protected:
    // The suite creates one bank and keeps it as a raw pointer until teardown. Engines in
    // different tests share it, so the delay contents carry over between them.
    static void SetUpTestSuite() { bank = DelayLineBank::create().release(); }
    static void TearDownTestSuite() { delete bank; bank = nullptr; }

    static inline DelayLineBank* bank = nullptr;
};

TEST_F (ReverbBlock, PreDelayIsQuantisedToWholeBlocks)
{
    const struct
    {
        double sampleRate;
        float milliseconds;
        int frames;
    } cases[] {
        { 48000.0, 1.0f, 48 },   { 48000.0, 10.0f, 480 }, { 48000.0, 10.4f, 496 }, { 48000.0, 320.0f, 15360 },
        { 44100.0, 1.0f, 32 },   { 44100.0, 10.0f, 432 }, { 44100.0, 0.0f, 0 },     { 44100.0, 0.36f, 0 },
        { 96000.0, 0.2f, 16 },   { 96000.0, 0.16f, 0 },   { 0.0, 320.0f, 0 },       { -48000.0, 320.0f, 0 },
    };

    for (const auto& c : cases)
    {
        // The read distance counts floats of the pre-delay line: 32 per block, 32 meaning none.
        const int distance = ReverbEngine::preDelayDistance (c.milliseconds, c.sampleRate);
        EXPECT_EQ (distance % 32, 0);
        // Example: 10.4 ms at 48 kHz is 499.2 frames, which falls to 31 whole blocks, or 496
        // frames. That gives a distance of 32 + 2 × 496 = 1024. Likewise 0.36 ms at 44.1 kHz is
        // under one block, so it yields no pre-delay, and a zero or negative rate also yields
        // none.
        EXPECT_EQ ((distance - 32) / 2, c.frames) << c.milliseconds << " ms at " << c.sampleRate << " Hz";
    }
}

TEST_F (ReverbBlock, CrossfadeRunsItsLengthFromTheOldTapsToTheNew)
{
    ReverbEngine engine (*bank);
    FixedParameterSource parameters;
    engine.updateRoomParameters (0.833f, 0.33f, 0.5f);
    engine.initialiseCoefficients (48000.0);
    const LineCoefficients first = engine.currentCoefficients;

    engine.updateRoomParameters (0.9f, 0.5f, 0.2f);
    engine.updateTargetCoefficients (48000.0);
    // 768 is the length the crossfade table gives for a size of 0.9. The fade-out taps hold the
    // old delays truncated to integers.
    ASSERT_EQ (engine.crossfadeLength, 768.0f);
    for (int j = 0; j < ReverbEngine::lineCount; ++j)
        ASSERT_EQ (engine.fadeOutDelayA[j], static_cast<int32_t> (first.delayA[j]));

    // The input is silent because this test looks only at coefficient and counter state.
    float input[32] {}, output[32];

    // The takeover block plays the outgoing taps alone (share 768 / 768).
    engine.processReverbBlock (input, output, parameters, 48000.0);
    EXPECT_EQ (engine.newTargetsReady, 0);
    // The counter starts at the crossfade length and falls by one per block.
    EXPECT_EQ (engine.crossfadeCounter, 767.0f);
    // When the new targets are taken over, the target set is copied into the current set.
    EXPECT_EQ (engine.currentCoefficients.delayB[3], engine.targetCoefficients.delayB[3]);
    EXPECT_EQ (engine.densityFactor, 0.2f);

    // The 384th block after it plays an even blend, the 768th the new taps alone.
    for (int block = 1; block < 384; ++block)
        engine.processReverbBlock (input, output, parameters, 48000.0);
    // After 384 blocks the counter is at 384, and 384 / 768 gives the even blend.
    EXPECT_EQ (engine.crossfadeCounter / engine.crossfadeLength, 0.5f);

    for (int block = 384; block < 768; ++block)
        engine.processReverbBlock (input, output, parameters, 48000.0);
    EXPECT_EQ (engine.crossfadeCounter, 0.0f);
}

TEST_F (ReverbBlock, LineInputsSaturateAndNaNIsStoredAsMinusOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    const struct
    {
        float left, right;
        float evenLines, oddLines; // even lines take the right channel, odd the left
    } cases[] { { 100.0f, -100.0f, -1.0f, 1.0f }, { nan, 0.0f, 0.0f, -1.0f } };

    for (const auto& c : cases)
    {
        // A fresh bank is used here so that samples written by earlier engines cannot be mistaken
        // for this block's writes.
        const auto freshBank = DelayLineBank::create();
        ReverbEngine engine (*freshBank);
        FixedParameterSource parameters;
        engine.updateRoomParameters (0.833f, 0.33f, 0.5f);
        engine.initialiseCoefficients (44100.0);

        float input[32], output[32];
        for (int n = 0; n < 16; ++n)
        {
            // The frames are interleaved, with left at even indices and right at odd ones.
            input[2 * n] = c.left;
            input[2 * n + 1] = c.right;
        }

        engine.processReverbBlock (input, output, parameters, 44100.0);

        // Only the first 16 samples of each line are checked, one per frame of the single block.
        // With ±100 the lines hold the clamped ±1. A NaN on the left stores -1 in odd lines, while
        // a right input of 0 leaves even lines at 0.
        for (int j = 0; j < ReverbEngine::lineCount; ++j)
            for (int k = 0; k < 16; ++k)
                ASSERT_EQ (freshBank->getSample (j, k), j % 2 == 0 ? c.evenLines : c.oddLines)
                    << "line " << j << " sample " << k;
    }
}
