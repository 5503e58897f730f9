/*
 * Tests the plugin processor's audio callback against exact expected samples, mostly by running
 * two processors side by side and requiring bit-identical output. Each test builds its processors
 * with makeProcessor at a given sample rate, sets parameters through their pointers, and feeds
 * buffers through process, one call per simulated host callback. The checks read engine state
 * directly: delay-line write positions, level sums and sample counts, the recompute flag and the
 * crossfade counter. They also read the meter's atomics, which receive the level sums once enough
 * frames have gathered.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ProcessorTestSupport.h"

using namespace ProcessorTestSupport;

namespace
{
    float meterInput (const PluginProcessor& p)  { return p.roundMeter->inputLevel.load(); }
    float meterOutput (const PluginProcessor& p) { return p.roundMeter->outputLevel.load(); }

    // Compares raw bytes rather than floats, so a sample of -0.0f, whose sign bit is set, counts
    // as non-silent; "exact silence" means every sample is +0.0f.
    bool allZero (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (std::memcmp (buffer.getReadPointer (c) + i, "\0\0\0\0", 4) != 0)
                    return false;
        return true;
    }

    // Zeroes both the engine's accumulating sums and all four meter atomics, so a level test's
    // expected values start from nothing even after earlier callbacks on the same processor.
    void resetLevels (PluginProcessor& p)
    {
        auto& engine = *p.reverbEngine;
        engine.levelSampleCount = 0;
        engine.inputLevelSum = engine.outputLevelSum = 0.0f;

        for (auto* level : { &p.roundMeter->inputLevel, &p.roundMeter->previousInputLevel,
                             &p.roundMeter->outputLevel, &p.roundMeter->previousOutputLevel })
            level->store (0.0f);
    }

    // Always two channels, each filled with the same value, so the input sum per frame is 2 ×
    // value.
    void processConstant (PluginProcessor& p, int frames, float value)
    {
        juce::AudioBuffer<float> buffer (2, frames);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, frames);
        process (p, buffer);
    }

    // The wet part of frame 0 of a fresh engine with no pre-delay: only the
    // pre-delayed input sounds there, -(left + right) / 8.
    float firstFrameWet (const PluginProcessor& p, float left, float right, float mix)
    {
        // For example, left = right = 0.5 and mix 1 gives -0.125 × wetLevel.
        return (right + left) * -0.125f * p.reverbEngine->wetLevel * mix;
    }
}

// Forty callbacks give the processor time to have sounded anything its delay lines could produce
// from silence; the meters must stay at exactly zero too.
TEST (ProcessBlock, SilenceInGivesExactSilenceOut)
{
    const auto processor = makeProcessor (44100.0);

    for (int callback = 0; callback < 40; ++callback)
    {
        auto buffer = silence (2, 512);
        process (*processor, buffer);
        ASSERT_TRUE (allZero (buffer)) << "callback " << callback;
    }

    EXPECT_EQ (meterInput (*processor), 0.0f);
    EXPECT_EQ (meterOutput (*processor), 0.0f);
}

// A 300-frame buffer is not a whole number of 16-frame blocks, so this also covers the padded
// final block.
TEST (ProcessBlock, MixZeroGivesTheInputBitForBit)
{
    const auto processor = makeProcessor (48000.0);
    *processor->mixParameter = 0.0f;

    for (int callback = 0; callback < 30; ++callback)
    {
        const auto input = noise (2, 300, callback);
        auto buffer = input;
        process (*processor, buffer);
        ASSERT_TRUE (sameBuffer (buffer, input)) << "callback " << callback;
    }
}

TEST (ProcessBlock, ImpulseSoundsAtOnceThenOnlyAfterTheShortestTap)
{
    // 44.1 kHz, default room: the shortest tap (line 0, tap A) is 642 samples,
    // and the wet path lags its lines by one sample.
    for (const float mix : { 1.0f, 0.5f })
    {
        SCOPED_TRACE (::testing::Message() << "mix " << mix);
        const auto processor = makeProcessor (44100.0);
        *processor->mixParameter = mix;

        const float height = 0.5f;
        auto buffer = silence (2, 1024);
        buffer.setSample (0, 0, height);
        buffer.setSample (1, 0, height);
        process (*processor, buffer);

        const float expected = (1.0f - mix) * height + firstFrameWet (*processor, height, height, mix);
        EXPECT_EQ (buffer.getSample (0, 0), expected);
        EXPECT_EQ (buffer.getSample (1, 0), expected);
        EXPECT_FLOAT_EQ (expected, (1.0f - mix) * height - height / 4.0f * 0.97100782f * mix);

        // Searches from frame 1, because frame 0 already holds the dry part plus the undelayed wet
        // term checked above.
        int firstLineFrame = -1;
        for (int i = 1; i < buffer.getNumSamples() && firstLineFrame < 0; ++i)
            if (buffer.getSample (0, i) != 0.0f || buffer.getSample (1, i) != 0.0f)
                firstLineFrame = i;

        // 642 for the tap plus the one-sample lag of the wet path.
        EXPECT_EQ (firstLineFrame, 643);
    }
}

TEST (ProcessBlock, BypassGivesTheBufferBackAndTheTailResumesAfterIt)
{
    const auto bypassed = makeProcessor (48000.0);
    const auto reference = makeProcessor (48000.0);

    // Both processors get the same four noise callbacks, so their delay lines hold the same
    // history before one of them is bypassed.
    for (auto* p : { bypassed.get(), reference.get() })
        for (int callback = 0; callback < 4; ++callback)
        {
            auto buffer = noise (2, 256, callback);
            process (*p, buffer);
        }

    // The meter values and the sample count are captured here; bypassed callbacks must neither
    // update the meter nor add frames to the count.
    setBypass (*bypassed, true);
    const float inputLevel = meterInput (*bypassed);
    const float outputLevel = meterOutput (*bypassed);
    const int count = bypassed->reverbEngine->levelSampleCount;

    for (int callback = 0; callback < 20; ++callback)
    {
        const auto input = noise (2, 512, 100 + callback);
        auto buffer = input;
        process (*bypassed, buffer);
        ASSERT_TRUE (sameBuffer (buffer, input)) << "callback " << callback;
    }

    EXPECT_EQ (meterInput (*bypassed), inputLevel);
    EXPECT_EQ (meterOutput (*bypassed), outputLevel);
    EXPECT_EQ (bypassed->reverbEngine->levelSampleCount, count);

    // The silent tails must then match a processor that was never bypassed, which means bypass
    // advanced no delay line; allZero guards against two tails that agree only because both are
    // silent.
    setBypass (*bypassed, false);

    for (int callback = 0; callback < 20; ++callback)
    {
        auto tail = silence (2, 512);
        auto referenceTail = silence (2, 512);
        process (*bypassed, tail);
        process (*reference, referenceTail);
        ASSERT_TRUE (sameBuffer (tail, referenceTail)) << "callback " << callback;
        ASSERT_FALSE (allZero (tail));
    }
}

TEST (ProcessBlock, ChannelLayouts)
{
    // One signal x fed as a stereo pair (x, x), as a single channel, and as the
    // first two of four channels.
    const auto stereo = makeProcessor (44100.0);
    const auto mono = makeProcessor (44100.0);
    const auto quad = makeProcessor (44100.0);

    for (auto* p : { stereo.get(), mono.get(), quad.get() })
    {
        *p->inputParameter = 0.7f;
        *p->outputParameter = 1.2f;
        *p->mixParameter = 0.4f;
    }

    for (int callback = 0; callback < 12; ++callback)
    {
        const auto x = noise (1, 333, callback);
        // The quad buffer's channels 2 and 3 are fresh noise, and the processor must hand them
        // back untouched.
        juce::AudioBuffer<float> stereoBuffer (2, 333), monoBuffer (x), quadBuffer (noise (4, 333, 50 + callback));
        const auto quadInput = quadBuffer;

        for (int c = 0; c < 2; ++c)
        {
            stereoBuffer.copyFrom (c, 0, x, 0, 0, 333);
            quadBuffer.copyFrom (c, 0, x, 0, 0, 333);
        }

        process (*stereo, stereoBuffer);
        process (*mono, monoBuffer);
        process (*quad, quadBuffer);

        if (callback == 0)
        {
            // gOut x ((1 - mix) x gIn x + wetR), wetR being the wet right output
            // for gIn x in both channels.
            const float gIn = stereo->inputParameter->get(), gOut = stereo->outputParameter->get();
            const float mix = stereo->mixParameter->get();
            const float in = gIn * x.getSample (0, 0);
            EXPECT_EQ (monoBuffer.getSample (0, 0), gOut * ((1.0f - mix) * in + firstFrameWet (*mono, in, in, mix)));
        }

        // A mono input matches the right channel of the stereo pair fed (x, x).
        ASSERT_TRUE (sameChannel (monoBuffer, 0, stereoBuffer, 1)) << "callback " << callback;
        ASSERT_TRUE (sameChannel (quadBuffer, 0, stereoBuffer, 0)) << "callback " << callback;
        ASSERT_TRUE (sameChannel (quadBuffer, 1, stereoBuffer, 1)) << "callback " << callback;
        ASSERT_TRUE (sameChannel (quadBuffer, 2, quadInput, 2)) << "callback " << callback;
        ASSERT_TRUE (sameChannel (quadBuffer, 3, quadInput, 3)) << "callback " << callback;
    }

    // A mono frame counts its sample twice, like the stereo pair.
    EXPECT_EQ (mono->reverbEngine->inputLevelSum, stereo->reverbEngine->inputLevelSum);
    EXPECT_EQ (meterOutput (*mono), meterOutput (*stereo));
}

TEST (ProcessBlock, ShortBufferRunsWholeBlocksOverOlderWorkBufferFrames)
{
    // 100 frames run seven blocks (112 frames); frames 100 to 111 of the last
    // are what the work buffer held from the callback before.
    const auto shortCall = makeProcessor (44100.0);
    const auto wholeCall = makeProcessor (44100.0);

    const auto first = noise (2, 128, 1);
    const auto second = noise (2, 100, 2);

    auto a = first, b = first;
    process (*shortCall, a);
    process (*wholeCall, b);

    juce::AudioBuffer<float> shortBuffer (second), wholeBuffer (2, 112);
    for (int c = 0; c < 2; ++c)
    {
        wholeBuffer.copyFrom (c, 0, second, c, 0, 100);
        wholeBuffer.copyFrom (c, 100, first, c, 100, 12);
    }

    process (*shortCall, shortBuffer);
    process (*wholeCall, wholeBuffer);

    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (sameBits (shortBuffer.getReadPointer (c), wholeBuffer.getReadPointer (c), 100));

    EXPECT_EQ (shortCall->delayLineBank->getWritePosition (0), 240);
    EXPECT_EQ (shortCall->delayLineBank->getWritePosition (DelayLineBank::preDelayLine), 480);
    // The level count is 128 + 100 = 228: the padded frames are processed but not counted.
    EXPECT_EQ (shortCall->reverbEngine->levelSampleCount, 228);

    // The state after the padded call equals the state after the whole one, so later output agrees
    // too.
    auto after = noise (2, 64, 3), afterWhole = after;
    process (*shortCall, after);
    process (*wholeCall, afterWhole);
    EXPECT_TRUE (sameBuffer (after, afterWhole));
}

TEST (ProcessBlock, EmptyBufferStillRecomputesUnlessBypassed)
{
    const auto processor = makeProcessor (48000.0);
    auto& engine = *processor->reverbEngine;

    // While bypassed, even an empty callback leaves the recompute request pending.
    setBypass (*processor, true);
    auto empty = silence (2, 0);
    process (*processor, empty);
    EXPECT_EQ (processor->recomputeFlag.load(), 1);

    setBypass (*processor, false);
    // Unbypassed, a zero-frame callback still takes the request and prepares new targets, but it
    // moves no write position and counts no frames.
    process (*processor, empty);
    EXPECT_EQ (processor->recomputeFlag.load(), 0);
    EXPECT_EQ (engine.newTargetsReady, 1);
    EXPECT_EQ (engine.levelSampleCount, 0);
    EXPECT_EQ (processor->delayLineBank->getWritePosition (0), 0);

    // A buffer with frames but no channels adds no frames to the level count either.
    juce::AudioBuffer<float> noChannels (0, 256);
    process (*processor, noChannels);
    EXPECT_EQ (engine.levelSampleCount, 0);
    EXPECT_EQ (engine.newTargetsReady, 1);
}

TEST (ProcessBlock, RoomChangeDuringACrossfadeWaitsForItsEnd)
{
    // What a size of 0.5 gives when it is in place from the first callback.
    const auto reference = makeProcessor (44100.0);
    *reference->sizeParameter = 0.5f;
    auto referenceBuffer = silence (2, 512);
    process (*reference, referenceBuffer);
    const auto& wanted = reference->reverbEngine->currentCoefficients;

    // The first callback starts the crossfade to the default room; the knob is
    // turned while it runs.
    const auto processor = makeProcessor (44100.0);
    auto& engine = *processor->reverbEngine;
    auto first = noise (2, 512, 1);
    process (*processor, first);
    ASSERT_GT (engine.crossfadeCounter, 0.0f);
    ASSERT_NE (std::memcmp (&engine.currentCoefficients, &wanted, sizeof wanted), 0);
    const auto defaultRoom = engine.currentCoefficients;

    *processor->sizeParameter = 0.5f;

    // Every callback of the crossfade keeps the request pending and the coefficients unchanged;
    // the cap of 200 callbacks turns an endless crossfade into a failure rather than a hang.
    for (int callback = 0; engine.crossfadeCounter > 0.0f; ++callback)
    {
        ASSERT_LT (callback, 200) << "the crossfade never ends";
        auto buffer = noise (2, 512, 2 + callback);
        process (*processor, buffer);
        ASSERT_EQ (processor->recomputeFlag.load(), 1) << "callback " << callback;
        ASSERT_EQ (std::memcmp (&engine.currentCoefficients, &defaultRoom, sizeof defaultRoom), 0) << "callback " << callback;
    }

    // The first callback after the crossfade ends takes the pending request, installs the size 0.5
    // room and starts a new crossfade toward it.
    auto after = noise (2, 512, 999);
    process (*processor, after);
    EXPECT_EQ (processor->recomputeFlag.load(), 0);
    EXPECT_EQ (std::memcmp (&engine.currentCoefficients, &wanted, sizeof wanted), 0);
    EXPECT_GT (engine.crossfadeCounter, 0.0f);
}

TEST (ProcessBlock, LevelsReachTheMeterAfterMoreThan2000Frames)
{
    // A constant 0.5 in both channels, gains 1; a second processor runs at the
    // same time on silence and keeps its own sums.
    const auto processor = makeProcessor (44100.0);
    const auto other = makeProcessor (44100.0);
    auto& engine = *processor->reverbEngine;

    // handOverEvery is the callback at which the count first exceeds 2000 frames: 512 × 4 = 2048,
    // while 2000 × 1 is not more than 2000, so two are needed, and 2001 exceeds it at once.
    const struct
    {
        int frames;
        int callbacks;
        int handOverEvery;
    } cases[] { { 512, 8, 4 }, { 2000, 4, 2 }, { 2001, 3, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.frames << " frames");
        resetLevels (*processor);
        float previous = 0.0f;

        for (int callback = 1; callback <= c.callbacks; ++callback)
        {
            processConstant (*processor, c.frames, 0.5f);
            processConstant (*other, c.frames, 0.0f);

            if (callback % c.handOverEvery == 0)
            {
                // The factor 2.0f counts both channels of each frame, and 0.5 is the constant
                // input.
                const float sum = static_cast<float> (c.frames * c.handOverEvery) * 2.0f * 0.5f;
                // Each handover halves the sum of the scaled new sum and the previous meter value.
                const float expected = (sum * 0.02f + previous) * 0.5f;
                EXPECT_FLOAT_EQ (meterInput (*processor), expected) << "callback " << callback;
                EXPECT_EQ (processor->roundMeter->previousInputLevel.load(), meterInput (*processor));
                EXPECT_EQ (engine.levelSampleCount, 0);
                previous = meterInput (*processor);
            }
            else
            {
                EXPECT_EQ (meterInput (*processor), previous) << "callback " << callback;
                EXPECT_EQ (engine.levelSampleCount, c.frames * (callback % c.handOverEvery));
            }
        }
    }

    // The worked example: four callbacks of 512 frames from zero levels.
    resetLevels (*processor);
    for (int callback = 0; callback < 4; ++callback)
        processConstant (*processor, 512, 0.5f);
    // 2048 frames × 2 channels × 0.5 = 2048; 2048 × 0.02 = 40.96; (40.96 + 0) × 0.5 = 20.48.
    EXPECT_FLOAT_EQ (meterInput (*processor), 20.48f);

    // The processor fed silence keeps its own sum of zero, so the sums belong to each processor
    // and are not shared.
    EXPECT_EQ (other->reverbEngine->inputLevelSum, 0.0f);
    EXPECT_EQ (meterInput (*other), 0.0f);
}

TEST (ProcessBlock, LongBufferEqualsItsPiecesSentOneByOne)
{
    const auto whole = makeProcessor (44100.0);
    const auto pieces = makeProcessor (44100.0);

    const auto input = noise (2, 60000, 7);
    auto wholeBuffer = input;
    process (*whole, wholeBuffer);

    juce::AudioBuffer<float> pieceOutput (2, 60000);
    int start = 0;
    // 25600 and 8800 are whole multiples of 16 frames (1600 and 550 blocks), so no piece is padded
    // and the pieces must give exactly the whole buffer's samples, meters and sums.
    for (const int frames : { 25600, 25600, 8800 })
    {
        juce::AudioBuffer<float> piece (2, frames);
        for (int c = 0; c < 2; ++c)
            piece.copyFrom (c, 0, input, c, start, frames);

        process (*pieces, piece);

        for (int c = 0; c < 2; ++c)
            pieceOutput.copyFrom (c, start, piece, c, 0, frames);
        start += frames;
    }

    EXPECT_TRUE (sameBuffer (wholeBuffer, pieceOutput));
    EXPECT_EQ (meterInput (*whole), meterInput (*pieces));
    EXPECT_EQ (meterOutput (*whole), meterOutput (*pieces));
    EXPECT_EQ (whole->reverbEngine->levelSampleCount, pieces->reverbEngine->levelSampleCount);
    EXPECT_EQ (whole->reverbEngine->inputLevelSum, pieces->reverbEngine->inputLevelSum);
    EXPECT_EQ (whole->reverbEngine->outputLevelSum, pieces->reverbEngine->outputLevelSum);
}

TEST (ProcessBlock, BlocksBeforeAnySampleRateAreHarmless)
{
    // A rate of 0.0 stands for a host that has not yet given any sample rate.
    const auto processor = makeProcessor (0.0);
    ASSERT_EQ (processor->getSampleRate(), 0.0);
    *processor->preDelayParameter = 100.0f;

    for (int callback = 0; callback < 8; ++callback)
    {
        const auto input = noise (2, 512, callback, 1.0f);
        auto buffer = input;
        process (*processor, buffer);

        // No recompute yet, no pre-delay: only the pre-delayed input's wet
        // part sounds, undelayed.
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (0, i),
                       firstFrameWet (*processor, input.getSample (0, i), input.getSample (1, i), 1.0f)) << i;
    }

    // With no sample rate the recompute stays requested and no targets are prepared, and the
    // pre-delay parameter has had no effect.
    EXPECT_EQ (processor->recomputeFlag.load(), 1);
    EXPECT_EQ (processor->reverbEngine->newTargetsReady, 0);

    // Once a rate is set, the next callback recomputes, starts a crossfade and gives only finite
    // samples.
    processor->setRateAndBufferSizeDetails (44100.0, 512);
    auto buffer = noise (2, 512, 99);
    process (*processor, buffer);
    EXPECT_EQ (processor->recomputeFlag.load(), 0);
    EXPECT_GT (processor->reverbEngine->crossfadeCounter, 0.0f);
    EXPECT_TRUE (allFinite (buffer));
}

TEST (ProcessBlock, SampleRateChangeMovesThePreDelayWithoutRecompute)
{
    const auto processor = makeProcessor (48000.0);
    *processor->preDelayParameter = 10.0f;

    auto first = silence (2, 512);
    process (*processor, first);
    ASSERT_EQ (processor->recomputeFlag.load(), 0);
    const float delayAt48k = processor->reverbEngine->currentCoefficients.delayA[0];

    // The rate changes with no parameter changed, so no recompute is requested.
    processor->setRateAndBufferSizeDetails (44100.0, 512);

    const float height = 0.25f;
    auto buffer = silence (2, 1024);
    buffer.setSample (0, 0, height);
    buffer.setSample (1, 0, height);
    process (*processor, buffer);

    // 10 ms at 44.1 kHz is 432 frames in whole blocks.
    for (int i = 0; i < 432; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << i;
    EXPECT_EQ (buffer.getSample (0, 432), firstFrameWet (*processor, height, height, 1.0f));
    EXPECT_EQ (processor->recomputeFlag.load(), 0);
    // delayA[0] still holds its 48 kHz value, so the new pre-delay came from the rate alone and
    // not from a recompute of the room.
    EXPECT_EQ (processor->reverbEngine->currentCoefficients.delayA[0], delayAt48k);
}
