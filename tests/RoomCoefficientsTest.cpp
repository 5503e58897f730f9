/*
 * The tests check ReverbEngine's room maths against reference figures. updateRoomParameters
 * derives room volume, reverb times and density from size, decay and density.
 * updateTargetCoefficients then turns these into per-line delays, gains and pole coefficients in
 * targetCoefficients at a sample rate, and sets up a crossfade. initialiseCoefficients fills
 * currentCoefficients directly. All engines here share one suite-wide bank, because only
 * coefficients are examined, never delay contents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ReverbEngine.h"

// The room values and per-line coefficients, computed by a bare engine.
class RoomCoefficients : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { bank = DelayLineBank::create().release(); }
    static void TearDownTestSuite() { delete bank; bank = nullptr; }

    // A fresh engine whose target set holds the given room at the given rate.
    static std::unique_ptr<ReverbEngine> engineWithTargets (float size, double sampleRate, float decay = 0.33f)
    {
        // The density is fixed at 0.5 here, and decay defaults to the value of the default room.
        auto engine = std::make_unique<ReverbEngine> (*bank);
        engine->updateRoomParameters (size, decay, 0.5f);
        engine->updateTargetCoefficients (sampleRate);
        return engine;
    }

    static inline DelayLineBank* bank = nullptr;
};

TEST_F (RoomCoefficients, RoundedTapLengthsFollowSizeAndRate)
{
    struct Case
    {
        float size;
        double sampleRate;
        int line;
        float lengthA, lengthB;
    };

    // Each table entry gives a line's tap lengths as whole samples; the stored delays are compared
    // against these lengths less 0.99.
    const Case cases[] {
        // size 0.833 at 44.1 kHz, every line
        { 0.833f, 44100.0, 0, 643, 2768 },  { 0.833f, 44100.0, 1, 689, 3055 },
        { 0.833f, 44100.0, 2, 758, 3196 },  { 0.833f, 44100.0, 3, 721, 3263 },
        { 0.833f, 44100.0, 4, 735, 3291 },  { 0.833f, 44100.0, 5, 850, 3436 },
        { 0.833f, 44100.0, 6, 804, 3530 },  { 0.833f, 44100.0, 7, 781, 3565 },
        { 0.833f, 44100.0, 8, 827, 3738 },  { 0.833f, 44100.0, 9, 911, 3978 },
        { 0.833f, 44100.0, 10, 965, 4110 }, { 0.833f, 44100.0, 11, 985, 4317 },
        { 0.833f, 44100.0, 12, 968, 4430 }, { 0.833f, 44100.0, 13, 1043, 4613 },
        { 0.833f, 44100.0, 14, 1125, 4892 }, { 0.833f, 44100.0, 15, 1195, 5158 },
        // the smallest room the parameter allows
        { 0.33f, 44100.0, 0, 63, 273 },     { 0.33f, 44100.0, 15, 118, 509 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "size " << c.size << " line " << c.line);
        const auto engine = engineWithTargets (c.size, c.sampleRate);
        const auto& t = engine->targetCoefficients;

        // Each delay lies 0.99 samples under its rounded length.
        EXPECT_NEAR (t.delayA[c.line], c.lengthA - 0.99f, 1e-3f);
        EXPECT_NEAR (t.delayB[c.line], c.lengthB - 0.99f, 1e-3f);
        EXPECT_NEAR (t.delayBA[c.line], c.lengthB - c.lengthA - 0.99f, 1e-3f);
    }

    // The largest room at 48 kHz: the longest tap B is 12,114 samples long.
    EXPECT_NEAR (engineWithTargets (1.0f, 48000.0)->targetCoefficients.delayB[15], 12113.01f, 1e-3f);
}

TEST_F (RoomCoefficients, DefaultRoomAt44k)
{
    const auto engine = engineWithTargets (0.833f, 44100.0);
    const auto& t = engine->targetCoefficients;

    // With no separate low-band decay, the low reverb time equals the main one, and the density is
    // 0.5, exactly as passed in.
    EXPECT_NEAR (engine->roomVolume, 99540.58f, 0.01f);
    EXPECT_NEAR (engine->reverbTime, 0.97724f, 1e-5f);
    EXPECT_EQ (engine->lowReverbTime, engine->reverbTime);
    EXPECT_EQ (engine->densityFactor, 0.5f);

    EXPECT_NEAR (t.delayA[0], 642.01f, 1e-4f);
    EXPECT_NEAR (t.delayBA[0], 2124.01f, 1e-3f);
    EXPECT_NEAR (t.delayB[0], 2767.01f, 1e-3f);

    // tap B of line 0 is 62.744 ms, of line 15 116.939 ms.
    EXPECT_NEAR (t.delayB[0] / 44.1f, 62.744f, 1e-3f);
    EXPECT_NEAR (t.delayB[15] / 44.1f, 116.939f, 1e-3f);

    EXPECT_NEAR (t.feedbackGain[0], 0.6417f, 1e-4f);
    EXPECT_NEAR (t.inputGain[0], 0.12466f, 1e-5f);
    EXPECT_NEAR (t.highBandGain[0], 0.6894f, 1e-4f);
    // The last line's high-band gain comes out at exactly one half.
    EXPECT_FLOAT_EQ (t.highBandGain[15], 0.5f);

    for (int j = 0; j < ReverbEngine::lineCount; ++j)
    {
        // Both pole coefficients and the unity low-band gain are the same for every line, since
        // they depend on the rate and room rather than on the line.
        EXPECT_NEAR (t.lowPoleCoefficient[j], 0.98305f, 1e-5f) << "line " << j;
        // exp(-6.283318 x 4800 / 44100) is 0.504646; the figure to match is quoted as 0.50463.
        EXPECT_NEAR (t.highPoleCoefficient[j], 0.50463f, 2e-5f) << "line " << j;
        EXPECT_NEAR (t.lowBandGain[j], 1.0f, 1e-6f) << "line " << j;
    }
}

TEST_F (RoomCoefficients, CrossfadeLengthFollowsTheLargestRecentRoom)
{
    // Applied in this order to one engine; small rooms keep the length before.
    const struct
    {
        float size;
        float expectedLength;
    } steps[] {
        { 0.5f, 512.0f },  { 0.33f, 512.0f }, { 0.501f, 192.0f }, { 0.5f, 192.0f },
        { 0.601f, 384.0f }, { 0.75f, 384.0f }, { 0.751f, 768.0f }, { 0.833f, 768.0f },
        { 0.979f, 768.0f }, { 0.98f, 1536.0f }, { 0.4f, 1536.0f }, { 0.6f, 192.0f },
    };

    ReverbEngine engine (*bank);

    for (const auto& step : steps)
    {
        engine.updateRoomParameters (step.size, 0.33f, 0.5f);
        engine.updateTargetCoefficients (44100.0);
        EXPECT_EQ (engine.crossfadeLength, step.expectedLength) << "size " << step.size;
    }
}

TEST_F (RoomCoefficients, OutOfRangeAndNaNParametersAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ReverbEngine engine (*bank);

    // A NaN size falls to the lowest room volume and a NaN decay to the shortest time, both of
    // which are also the clamp limits.
    engine.updateRoomParameters (nan, nan, 0.9f);
    EXPECT_EQ (engine.roomVolume, 1.0f);
    EXPECT_FLOAT_EQ (engine.reverbTime, 0.1f);
    EXPECT_EQ (engine.densityFactor, 0.9f); // density is taken as it is

    engine.updateRoomParameters (2.0f, 5.0f, 0.5f);
    EXPECT_EQ (engine.roomVolume, 1000000.0f);
    EXPECT_FLOAT_EQ (engine.reverbTime, 100.0f);

    // If the low-band exponent is NaN, the low reverb time falls back to a tenth of the main
    // reverb time.
    engine.lowDecayExponent = nan;
    engine.updateRoomParameters (0.5f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ (engine.lowReverbTime, 0.1f * engine.reverbTime);
}

// Everything a recompute may write.
struct RecomputeOutputs
{
    // Captures the target set, the three fade-out tap arrays, the crossfade length and the ready
    // flag, so that two calls can be compared as a whole.
    explicit RecomputeOutputs (const ReverbEngine& e)
        : target (e.targetCoefficients), crossfadeLength (e.crossfadeLength), newTargetsReady (e.newTargetsReady)
    {
        std::memcpy (fadeOut[0], e.fadeOutDelayA, sizeof fadeOut[0]);
        std::memcpy (fadeOut[1], e.fadeOutDelayBA, sizeof fadeOut[1]);
        std::memcpy (fadeOut[2], e.fadeOutDelayB, sizeof fadeOut[2]);
    }

    bool operator== (const RecomputeOutputs& other) const
    {
        // The snapshots are compared byte by byte, so a NaN in the coefficients matches an
        // identical NaN, which == would treat as unequal.
        return std::memcmp (&target, &other.target, sizeof target) == 0
            && std::memcmp (fadeOut, other.fadeOut, sizeof fadeOut) == 0
            && crossfadeLength == other.crossfadeLength && newTargetsReady == other.newTargetsReady;
    }

    LineCoefficients target;
    int32_t fadeOut[3][ReverbEngine::lineCount];
    float crossfadeLength;
    int newTargetsReady;
};

TEST_F (RoomCoefficients, NoRecomputeDuringACrossfadeOrWithoutSampleRate)
{
    ReverbEngine engine (*bank);
    engine.updateRoomParameters (0.9f, 0.5f, 0.3f);
    engine.initialiseCoefficients (48000.0);

    // A nonzero counter means a crossfade is running, and a recompute during one must leave every
    // output unchanged.
    engine.crossfadeCounter = 5.0f;
    const RecomputeOutputs before (engine);
    engine.updateTargetCoefficients (48000.0);
    EXPECT_TRUE (RecomputeOutputs (engine) == before);

    engine.crossfadeCounter = 0.0f;
    for (const double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN() })
    {
        engine.updateTargetCoefficients (rate);
        EXPECT_TRUE (RecomputeOutputs (engine) == before) << "rate " << rate;
    }

    // Once the counter is at zero and the rate is valid, the recompute goes ahead. It flags new
    // targets, sets 768 for size 0.9, and records the current B taps truncated as the taps to fade
    // out.
    engine.updateTargetCoefficients (48000.0);
    EXPECT_EQ (engine.newTargetsReady, 1);
    EXPECT_EQ (engine.crossfadeLength, 768.0f);
    for (int j = 0; j < ReverbEngine::lineCount; ++j)
        EXPECT_EQ (engine.fadeOutDelayB[j], static_cast<int32_t> (engine.currentCoefficients.delayB[j]));
}

TEST_F (RoomCoefficients, FirstSetWithoutSampleRateIsSilentAndZero)
{
    ReverbEngine engine (*bank);
    // Values are planted first to show that initialiseCoefficients at rate zero clears the current
    // set and the fade-out taps rather than leaving them as they were.
    engine.currentCoefficients.delayA[3] = 17.5f;
    engine.fadeOutDelayB[2] = 9;
    engine.updateRoomParameters (0.833f, 0.33f, 0.5f);
    engine.initialiseCoefficients (0.0);

    const LineCoefficients zero {};
    EXPECT_EQ (std::memcmp (&zero, &engine.currentCoefficients, sizeof zero), 0);

    for (int j = 0; j < ReverbEngine::lineCount; ++j)
    {
        EXPECT_EQ (engine.fadeOutDelayA[j] | engine.fadeOutDelayBA[j] | engine.fadeOutDelayB[j], 0);
        EXPECT_EQ (engine.outputSignLeft[j], (j / 4) % 2 == 0 ? 1.0f : -1.0f) << "line " << j;
        EXPECT_EQ (engine.outputSignRight[j], j < 8 ? 1.0f : -1.0f) << "line " << j;
    }
}
