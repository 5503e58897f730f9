/*
 * The tests paint a RoundMeter into a RecordingGraphicsContext and check that every shape is a
 * ring path, with no rectangles, lines, glyphs or images. paintRings turns each recorded fill into
 * its RGB, alpha and circle, and alphasOf picks out one meter's rings by colour: orange for output
 * and teal for input. Further tests cover the ring geometry set by the width, how ring count and
 * fading follow the level, how tiny, negative and zero-width cases behave, the averaging in
 * setLevels and the repaint timer.
 */
#include <gtest/gtest.h>

#include <limits>

#include "RecordingGraphicsContext.h"
#include "RoundMeter.h"

namespace
{
    // The colours are 24-bit RGB values, compared against recorded colours with the alpha byte
    // masked off.
    constexpr juce::uint32 orange = 0xF48200;
    constexpr juce::uint32 teal = 0x17788B;

    struct Ring
    {
        juce::uint32 rgb;
        int alpha;
        juce::Rectangle<float> circle;
    };

    // Every ring is an outline of thickness 2: its outer edge lies one pixel
    // outside the circle it draws.
    std::vector<Ring> paintRings (RoundMeter& meter)
    {
        RecordingGraphicsContext context;
        juce::Graphics g (context);
        meter.paint (g);
        EXPECT_EQ (context.otherDrawings, 0);
        EXPECT_TRUE (context.drawnImages.empty());

        std::vector<Ring> rings;
        for (const auto& filled : context.filledPaths)
            rings.push_back ({ filled.colour.getARGB() & 0xFFFFFFu, filled.colour.getAlpha(),
                               filled.path.getBounds().reduced (1.0f) });
        return rings;
    }

    std::vector<int> alphasOf (const std::vector<Ring>& rings, juce::uint32 rgb)
    {
        std::vector<int> alphas;
        for (const auto& ring : rings)
            if (ring.rgb == rgb)
                alphas.push_back (ring.alpha);
        return alphas;
    }

    class RoundMeterPaint : public ::testing::Test
    {
    protected:
        // At 28 pixels across, the quarter and half widths come to 7 and 14.
        RoundMeterPaint() { meter.setSize (28, 28); }

        RoundMeter meter { nullptr };
    };
}

TEST_F (RoundMeterPaint, WidthSetsTheRingGeometry)
{
    EXPECT_EQ (meter.quarterWidth, 7.0f);
    EXPECT_EQ (meter.halfWidth, 14.0f);

    meter.outputLevel = 20.0f;
    meter.inputLevel = 20.0f;
    const auto rings = paintRings (meter);
    ASSERT_EQ (rings.size(), 16u);

    // Output rings come first and grow outwards from the central circle.
    for (int i = 0; i < 8; ++i)
    {
        // For i = 7, the offset is 0 and the size is 28, so the outermost output ring fills the
        // component.
        const auto offset = static_cast<float> (7 - i);
        const auto size = static_cast<float> (14 + 2 * i);
        EXPECT_EQ (rings[(size_t) i].rgb, orange);
        EXPECT_EQ (rings[(size_t) i].circle, juce::Rectangle<float> (offset, offset, size, size)) << "output ring " << i;
    }

    // Input rings are drawn over them and shrink inwards by half a pixel each.
    for (int i = 0; i < 8; ++i)
    {
        // The integer division i / 2 moves the offset in by one pixel every second ring while the
        // size drops by one each time. For i = 7 this gives offset 10 and size 7, the last ring
        // checked below.
        const auto offset = static_cast<float> (7 + i / 2);
        const auto size = static_cast<float> (14 - i);
        EXPECT_EQ (rings[(size_t) (8 + i)].rgb, teal);
        EXPECT_EQ (rings[(size_t) (8 + i)].circle, juce::Rectangle<float> (offset, offset, size, size)) << "input ring " << i;
    }

    EXPECT_EQ (rings[0].circle, juce::Rectangle<float> (7, 7, 14, 14));
    EXPECT_EQ (rings[7].circle, juce::Rectangle<float> (0, 0, 28, 28));
    EXPECT_EQ (rings[15].circle, juce::Rectangle<float> (10, 10, 7, 7));
}

TEST_F (RoundMeterPaint, RingCountAndAlphasFollowTheLevel)
{
    struct Case { float level; std::vector<int> alphas; };

    // In each row the alpha falls from 255 by 400 / level per ring. At level 4 the step is 100,
    // giving three rings before the alpha would turn negative. At level 20 the step is 20, and the
    // list stops at eight rings.
    const Case cases[] = {
        { 0.0f,  { 0 } },
        { 0.1f,  { 255 } },
        { 4.0f,  { 255, 155, 55 } },
        { 10.0f, { 255, 215, 175, 135, 95, 55, 15 } },
        { 20.0f, { 255, 235, 215, 195, 175, 155, 135, 115 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);

        meter.outputLevel = c.level;
        meter.inputLevel = 0.0f;
        auto rings = paintRings (meter);
        EXPECT_EQ (alphasOf (rings, orange), c.alphas);
        // A level of zero still draws one fully transparent ring.
        EXPECT_EQ (alphasOf (rings, teal), std::vector<int> { 0 });

        meter.outputLevel = 0.0f;
        meter.inputLevel = c.level;
        rings = paintRings (meter);
        EXPECT_EQ (alphasOf (rings, teal), c.alphas);
    }
}

// The level halves at every hand-over once the sound stops, so it passes
// through ever smaller values, down to denormals; where 255 / n overflows the
// meter must draw silence, not fade ring 0 by 0 x infinity (a NaN turned into
// an integer, which the sanitizer build stops at).
TEST_F (RoundMeterPaint, TinyLevelsLeftBySilenceDrawAsSilence)
{
    for (const float level : { 1.0e-37f, 1.0e-38f, std::numeric_limits<float>::denorm_min(), 3.0e-42f })
    {
        SCOPED_TRACE (level);

        meter.outputLevel = level;
        meter.inputLevel = level;
        const auto rings = paintRings (meter);
        EXPECT_EQ (alphasOf (rings, orange), std::vector<int> { 0 });
        EXPECT_EQ (alphasOf (rings, teal), std::vector<int> { 0 });
    }
}

TEST_F (RoundMeterPaint, NegativeLevelsDrawNoRing)
{
    meter.outputLevel = -1.0f;
    meter.inputLevel = -1.0f;
    // A negative level draws no path at all, unlike zero, which draws one transparent ring.
    EXPECT_TRUE (paintRings (meter).empty());
}

TEST (RoundMeter, ZeroWidthDrawsAPointSizedCentralRing)
{
    RoundMeter meter (nullptr);
    meter.setSize (0, 0);
    meter.outputLevel = 10.0f;

    RecordingGraphicsContext context;
    juce::Graphics g (context);
    meter.paint (g);

    ASSERT_EQ (context.filledPaths.size(), 2u);
    // Two paths are recorded, one per meter, with the input meter at level zero. The output's
    // central ring collapses to a point at the origin.
    EXPECT_EQ (context.filledPaths[0].path.getBounds().reduced (1.0f), juce::Rectangle<float> (0, 0, 0, 0));
}

TEST (RoundMeter, SetLevelsAveragesMagnitudesWithThePreviousLevels)
{
    RoundMeter meter (nullptr);

    meter.previousInputLevel = 10.0f;
    meter.previousOutputLevel = 20.0f;
    meter.setLevels (0.0f, 0.0f);
    // Each new level is the mean of the magnitude passed in and the previous level, and it also
    // becomes the new previous level. Here input gives (0 + 10) / 2 = 5 and output gives (0 + 20)
    // / 2 = 10.
    EXPECT_EQ (meter.inputLevel.load(), 5.0f);
    EXPECT_EQ (meter.previousInputLevel.load(), 5.0f);
    EXPECT_EQ (meter.outputLevel.load(), 10.0f);
    EXPECT_EQ (meter.previousOutputLevel.load(), 10.0f);

    RoundMeter fresh (nullptr);
    fresh.setLevels (-3.0f, 0.0f);
    // The first argument is the input. Its magnitude of 3 averaged with a fresh previous level of
    // 0 gives 1.5.
    EXPECT_EQ (fresh.inputLevel.load(), 1.5f);
    EXPECT_EQ (fresh.outputLevel.load(), 0.0f);
}

TEST (RoundMeter, RepaintsOnItsOwnTimer)
{
    RoundMeter meter (nullptr);
    // The timer is already running after construction, firing every 60 ms, with nothing else
    // needed to start it.
    EXPECT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.getTimerInterval(), 60);
}
