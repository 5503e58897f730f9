#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ProcessorTestSupport.h"

using namespace ProcessorTestSupport;

// Hosts keep processing, and render past the end of a region, for as long as
// the reported tail: it must cover the reverb's whole decay to -120 dB, yet
// follow the settings rather than be one huge figure.

namespace
{
    struct Setting
    {
        const char* name;
        float size, density, decay, preDelay;
    };

    struct Decay
    {
        double reportedSeconds;
        double lastAboveSeconds; // end of the last stretch above -120 dB of the peak
    };

    Decay renderImpulse (const Setting& setting, double sampleRate)
    {
        const auto processor = makeProcessor (sampleRate);
        *processor->sizeParameter = setting.size;
        *processor->densityParameter = setting.density;
        *processor->decayParameter = setting.decay;
        *processor->preDelayParameter = setting.preDelay;

        // Let the first recompute and its crossfade pass in silence.
        constexpr int stretch = 1024;
        for (int i = 0; i < 32; ++i)
        {
            auto quiet = silence (2, stretch);
            process (*processor, quiet);
        }

        Decay result { processor->getTailLengthSeconds(), 0.0 };

        const auto frames = static_cast<int64_t> ((result.reportedSeconds + 1.0) * sampleRate);
        std::vector<float> stretchPeaks;
        float peak = 0.0f;

        for (int64_t done = 0; done < frames; done += stretch)
        {
            auto buffer = silence (2, stretch);
            if (done == 0)
            {
                buffer.setSample (0, 0, 1.0f);
                buffer.setSample (1, 0, 1.0f);
            }

            process (*processor, buffer);
            const float level = std::max (buffer.getMagnitude (0, 0, stretch), buffer.getMagnitude (1, 0, stretch));
            stretchPeaks.push_back (level);
            peak = std::max (peak, level);
        }

        for (size_t i = 0; i < stretchPeaks.size(); ++i)
            if (stretchPeaks[i] > peak * 1.0e-6f)
                result.lastAboveSeconds = static_cast<double> ((i + 1) * stretch) / sampleRate;

        return result;
    }
}

TEST (TailLength, CoversTheDecayTo120dBWithoutBeingAHugeConstant)
{
    const Setting settings[] = {
        { "defaults", 0.833f, 0.5f, 0.33f, 0.0f },
        { "slowest corner", 1.0f, 0.8f, 0.8f, 320.0f },
        { "fastest corner", 0.33f, 0.0f, 0.212f, 0.0f },
        { "large dense room, short decay", 1.0f, 0.8f, 0.212f, 0.0f },
        { "small dense room, long decay", 0.33f, 0.8f, 0.8f, 0.0f },
        { "large sparse room, long decay", 1.0f, 0.0f, 0.8f, 100.0f },
        // The pre-delay is a large share of a short tail: leaving it out of
        // the figure cuts the audible end of the tail off.
        { "fastest corner, longest pre-delay", 0.33f, 0.0f, 0.212f, 320.0f },
    };

    for (const auto& setting : settings)
    {
        const auto decay = renderImpulse (setting, 44100.0);
        EXPECT_LE (decay.lastAboveSeconds, decay.reportedSeconds) << setting.name;
        EXPECT_GE (decay.lastAboveSeconds, 0.4 * decay.reportedSeconds) << setting.name;
    }
}

TEST (TailLength, FollowsTheDecayAndPreDelay)
{
    const auto processor = makeProcessor (48000.0);
    auto quiet = silence (2, 64);
    process (*processor, quiet);
    const double shortDecay = processor->getTailLengthSeconds();

    *processor->decayParameter = 0.6f;
    *processor->preDelayParameter = 200.0f;
    while (processor->reverbEngine->crossfadeCounter > 0.0f || processor->recomputeFlag.load() == 1)
    {
        auto buffer = silence (2, 4096);
        process (*processor, buffer);
    }

    EXPECT_GT (processor->getTailLengthSeconds(), 5.0 * shortDecay);
}

// The pre-delay only shifts the whole tail later: with the room unchanged the
// reported tail grows by exactly the pre-delay.
TEST (TailLength, GrowsByExactlyThePreDelay)
{
    const auto settledTail = [] (float preDelay)
    {
        const auto processor = makeProcessor (44100.0);
        *processor->sizeParameter = 0.33f;
        *processor->densityParameter = 0.0f;
        *processor->decayParameter = 0.212f;
        *processor->preDelayParameter = preDelay;

        auto quiet = silence (2, 512);
        process (*processor, quiet);
        EXPECT_EQ (processor->recomputeFlag.load(), 0);
        return processor->getTailLengthSeconds();
    };

    const double withoutPreDelay = settledTail (0.0f);
    EXPECT_GT (withoutPreDelay, 0.0);

    for (const float preDelay : { 1.0f, 100.0f, 320.0f })
        EXPECT_NEAR (settledTail (preDelay) - withoutPreDelay, preDelay * 0.001, 1.0e-9) << preDelay << " ms";
}
