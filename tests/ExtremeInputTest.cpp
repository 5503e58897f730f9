#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ProcessorTestSupport.h"

using namespace ProcessorTestSupport;

// A host or an upstream plug-in may send one block of garbage: NaN, infinities
// or absurdly large values. The reverb must come back from it: the lines and
// the output finite again once the garbage has passed the pre-delay, and the
// tail decaying to silence.

namespace
{
    bool linesFinite (const ReverbEngine& engine)
    {
        for (int j = 0; j < ReverbEngine::lineCount; ++j)
            if (! std::isfinite (engine.lineFeedback[j]) || ! std::isfinite (engine.lowPoleState[j])
                || ! std::isfinite (engine.highPoleState[j]))
                return false;

        return true;
    }
}

TEST (ExtremeInput, OneBlockOfGarbageLeavesFiniteLinesAndATailThatDies)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    const struct { const char* name; float values[4]; } rows[] = {
        { "NaN", { nan, nan, nan, nan } },
        { "infinities", { inf, -inf, inf, -inf } },
        { "1e30", { 1.0e30f, -1.0e30f, 1.0e30f, 1.0e30f } },
        { "mixed", { nan, inf, -1.0e30f, 0.5f } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto processor = makeProcessor (48000.0);
        *processor->preDelayParameter = 100.0f;
        *processor->decayParameter = 0.212f;

        auto warmUp = noise (2, 48000, 1);
        process (*processor, warmUp);

        auto garbage = silence (2, 512);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                garbage.setSample (channel, i, row.values[(i + channel) % 4]);
        process (*processor, garbage);
        EXPECT_TRUE (linesFinite (*processor->reverbEngine));

        // Past the pre-delay everything is finite again.
        auto afterPreDelay = silence (2, 48000 / 10 + 512);
        process (*processor, afterPreDelay);

        for (int second = 0; second < 8; ++second)
        {
            auto quiet = silence (2, 48000);
            process (*processor, quiet);
            ASSERT_TRUE (allFinite (quiet)) << "second " << second;
            ASSERT_TRUE (linesFinite (*processor->reverbEngine)) << "second " << second;

            if (second == 7)
                EXPECT_LT (quiet.getMagnitude (0, 48000), 1.0e-6f);
        }

        // The meter recovers too.
        EXPECT_TRUE (std::isfinite (processor->roundMeter->previousInputLevel.load()));
        EXPECT_TRUE (std::isfinite (processor->roundMeter->previousOutputLevel.load()));
    }
}
