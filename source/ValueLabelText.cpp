/*
 * Turns parameter values into label text using single-precision arithmetic, built on three
 * helpers: fixed two-decimal formatting, truncation towards zero and a volatile store that rounds
 * each intermediate to float.
 */
#include "ValueLabelText.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace
{
    juce::String withTwoDecimals (float value)
    {
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        stream << std::fixed << std::setprecision (2) << static_cast<double> (value);
        return stream.str();
    }

    int truncated (float value)
    {
        return static_cast<int> (value);
    }

    // Keeps a single-precision intermediate from being fused or widened into
    // the next operation.
    float rounded (float value)
    {
        volatile float stored = value;
        return stored;
    }
}

namespace ValueLabelText
{
    juce::String gain (float value)
    {
        return withTwoDecimals (value);
    }

    juce::String preDelay (float milliseconds)
    {
        return juce::String (truncated (milliseconds)) + "ms";
    }

    juce::String size (float size)
    {
        // Example: 0.5 gives 200, minus 131.5 is 68.5, shown as "68m"; 1.0 gives 400, so "268m".
        return juce::String (truncated (rounded (size * 400.0f) - 131.5f)) + "m";
    }

    juce::String density (float density)
    {
        // Example: 0.567 gives 56.7, cut to 56, so "0.56" rather than "0.57".
        return withTwoDecimals (std::trunc (density * 100.0f) * 0.01f);
    }

    juce::String mix (float mix)
    {
        const auto shown = mix > 0.02f ? mix : 0.0f;
        return juce::String (truncated (shown * 100.0f)) + "%";
    }

    juce::String decayTime (float decay, float size, float density)
    {
        // Each product and sum is stored as float before the next step; only the exponential and
        // its scaling run in double.
        const float x = rounded (rounded (decay * 10.0f) + size) + rounded (density * 1.8f);
        const double seconds = std::exp (0.601 * static_cast<double> (x)) * static_cast<double> (0.1136f)
                             + static_cast<double> (0.053f);
        const auto secondsRounded = static_cast<float> (seconds);
        // Truncating after scaling by 100 drops the third decimal, so 2.399 seconds shows "2.39".
        return withTwoDecimals (std::trunc (rounded (secondsRounded * 100.0f)) * 0.01f);
    }
}
