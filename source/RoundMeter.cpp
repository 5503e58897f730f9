#include "RoundMeter.h"

#include <cmath>

RoundMeter::RoundMeter (GlobalData* globalDataToUse)
    : globalData (globalDataToUse)
{
    // The repaint timer belongs to the message thread: a meter made on another
    // thread has it started there by its owner.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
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
    // Draws rings 0, 1, 2, ... up to min(n, quarterWidth), n being the level in
    // rings. Ring i fades linearly from opaque at ring 0 towards transparent at
    // ring n; ringBounds gives its square's position and size.
    template <typename RingBounds>
    void drawRings (juce::Graphics& g, float level, float ringScale, float quarterWidth,
                    juce::uint32 rgb, RingBounds ringBounds)
    {
        constexpr float lineThickness = 2.0f;

        float n = level * 0.25f * ringScale;

        // A level so small that 255 / n overflows (below about 1e-36, reached
        // a few seconds into silence as the level halves at every hand-over)
        // is silence: ring 0 would otherwise fade by 0 x infinity.
        if (n > 0.0f && ! std::isfinite (255.0f / n))
            n = 0.0f;

        const float limit = juce::jmin (n, quarterWidth);
        const float step = n > 0.0f ? 255.0f / n : 0.0f;

        if (! (limit >= 0.0f))
            return;

        for (int i = 0; static_cast<float> (i) <= limit; ++i)
        {
            const int alpha = n > 0.0f ? juce::jlimit (0, 255, static_cast<int> (255.0f - static_cast<float> (i) * step)) : 0;
            g.setColour (juce::Colour ((static_cast<juce::uint32> (alpha) << 24) + rgb));

            const auto [xy, size] = ringBounds (i);
            g.drawEllipse (xy, xy, size, size, lineThickness);
        }
    }

    float truncated (float value)
    {
        return static_cast<float> (static_cast<int> (value));
    }
}

void RoundMeter::paint (juce::Graphics& g)
{
    // Output rings first, growing outwards from the central circle.
    drawRings (g, outputLevel.load(), ringScale, quarterWidth, 0xF48200, [this] (int i)
    {
        return std::pair { truncated (quarterWidth - static_cast<float> (i)),
                           truncated (halfWidth + static_cast<float> (2 * i)) };
    });

    // Input rings over them, shrinking inwards by half a pixel each.
    drawRings (g, inputLevel.load(), ringScale, quarterWidth, 0x17788B, [this] (int i)
    {
        return std::pair { truncated (static_cast<float> (i / 2) + quarterWidth),
                           truncated (halfWidth - static_cast<float> (i)) };
    });
}
