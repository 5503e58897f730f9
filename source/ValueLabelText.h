#pragma once

#include <juce_core/juce_core.h>

// The texts that the value labels show for the parameters' values. Products,
// sums and truncations run in single precision unless said otherwise; "two
// decimals" is fixed notation with a "." whatever the user's locale.
namespace ValueLabelText
{
    // Input or output gain: the value with two decimals ("1.00").
    juce::String gain (float value);

    // Pre-delay: the whole milliseconds, then "ms" ("0ms").
    juce::String preDelay (float milliseconds);

    // Room size: trunc(size * 400 - 131.5), then "m" ("201m").
    juce::String size (float size);

    // Density: trunc(density * 100) * 0.01 with two decimals ("0.50").
    juce::String density (float density);

    // Mix: per cent, where anything up to 0.02 counts as 0 ("100%").
    juce::String mix (float mix);

    // The decay time in seconds from decay, size and density, with two
    // decimals and no unit ("2.39").
    juce::String decayTime (float decay, float size, float density);
}
