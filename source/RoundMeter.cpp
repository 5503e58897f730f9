#include "RoundMeter.h"

#include <cmath>

RoundMeter::RoundMeter (GlobalData* globalDataToUse)
    : globalData (globalDataToUse)
{
    startTimer (repaintIntervalMs);
}

RoundMeter::~RoundMeter()
{
    stopTimer();
}

void RoundMeter::setLevels (float input, float output)
{
    const float newInput = (std::abs (input) + previousInputLevel.load()) * 0.5f;
    const float newOutput = (std::abs (output) + previousOutputLevel.load()) * 0.5f;

    inputLevel = newInput;
    previousInputLevel = newInput;
    outputLevel = newOutput;
    previousOutputLevel = newOutput;
}

void RoundMeter::resized()
{
    quarterWidth = static_cast<float> (getWidth() / 4);
    halfWidth = static_cast<float> (getWidth() / 2);
}

void RoundMeter::timerCallback()
{
    const juce::MessageManagerLock lock;
    repaint();
}

namespace
{
    // Rings fade linearly from opaque at ring 0 towards transparent at ring n.
    juce::Colour ringColour (int ring, float n, float step, juce::uint32 rgb)
    {
        const float stepToUse = n > 0.0f ? step : 0.0f;
        auto alpha = static_cast<int> (255.0f - static_cast<float> (ring) * stepToUse);

        if (n <= 0.0f)
            alpha = 0;

        alpha = juce::jlimit (0, 255, alpha);
        return juce::Colour ((static_cast<juce::uint32> (alpha) << 24) + rgb);
    }
}

void RoundMeter::paint (juce::Graphics& g)
{
    constexpr float lineThickness = 2.0f;

    {
        const float n = outputLevel.load() * 0.25f * ringScale;
        const float limit = juce::jmin (n, quarterWidth);
        const float step = n > 0.0f ? 255.0f / n : 0.0f;

        if (limit >= 0.0f)
        {
            for (int i = 0; static_cast<float> (i) <= limit; ++i)
            {
                g.setColour (ringColour (i, n, step, 0xF48200));
                const auto xy = static_cast<float> (static_cast<int> (quarterWidth - static_cast<float> (i)));
                const auto size = static_cast<float> (static_cast<int> (halfWidth + static_cast<float> (2 * i)));
                g.drawEllipse (xy, xy, size, size, lineThickness);
            }
        }
    }

    {
        const float n = inputLevel.load() * 0.25f * ringScale;
        const float limit = juce::jmin (quarterWidth, n);
        const float step = n > 0.0f ? 255.0f / n : 0.0f;

        if (limit >= 0.0f)
        {
            for (int i = 0; static_cast<float> (i) <= limit; ++i)
            {
                g.setColour (ringColour (i, n, step, 0x17788B));
                const auto xy = static_cast<float> (static_cast<int> (static_cast<float> (i / 2) + quarterWidth));
                const auto size = static_cast<float> (static_cast<int> (halfWidth - static_cast<float> (i)));
                g.drawEllipse (xy, xy, size, size, lineThickness);
            }
        }
    }
}
