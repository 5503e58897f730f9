#include <gtest/gtest.h>

#include "CustomFont.h"
#include "CustomFontLookAndFeel.h"
#include "LookAndFeelSlider.h"
#include "RecordingGraphicsContext.h"

namespace
{
    constexpr int frameSide = 8;
    constexpr int frameCount = 256;

    // A strip of 256 square frames whose every row carries its own row number
    // in its red and green bytes, so that a drawn piece of it tells where in
    // the strip it was taken from.
    juce::Image numberedStrip()
    {
        juce::Image strip (juce::Image::ARGB, frameSide, frameSide * frameCount, false);

        for (int y = 0; y < strip.getHeight(); ++y)
            for (int x = 0; x < frameSide; ++x)
                strip.setPixelAt (x, y, juce::Colour ((juce::uint8) (y & 0xff), (juce::uint8) (y >> 8), 0, (juce::uint8) 255));

        return strip;
    }

    int rowNumberAt (const juce::Image& image, int y)
    {
        const auto colour = image.getPixelAt (0, y);
        return colour.getRed() + 256 * colour.getGreen();
    }

    struct DrawnFrame
    {
        int drawings = 0;
        int sourceY = -1;
        juce::Rectangle<int> sourceSize;
        juce::Rectangle<float> destination;
    };

    // What one drawRotarySlider call of a 40 x 40 knob draws.
    DrawnFrame drawKnob (LookAndFeelSlider& lookAndFeel, juce::Slider& slider)
    {
        RecordingGraphicsContext context;
        juce::Graphics g (context);
        lookAndFeel.drawRotarySlider (g, 0, 0, 40, 40, 0.3f, 1.0f, 5.0f, slider);

        DrawnFrame drawn;
        drawn.drawings = static_cast<int> (context.drawnImages.size()) + context.otherDrawings
                       + static_cast<int> (context.filledPaths.size());

        if (! context.drawnImages.empty())
        {
            const auto& [image, transform] = context.drawnImages.front();
            drawn.sourceY = rowNumberAt (image, 0);
            drawn.sourceSize = image.getBounds();
            drawn.destination = image.getBounds().toFloat().transformedBy (transform);

            // The piece is one stretch of consecutive rows of the strip.
            EXPECT_EQ (rowNumberAt (image, image.getHeight() - 1), drawn.sourceY + image.getHeight() - 1);
        }

        return drawn;
    }

    // A slider over 0..1 at the value.
    struct UnitSlider : juce::Slider
    {
        explicit UnitSlider (double value)
        {
            setRange (0.0, 1.0);
            setValue (value, juce::dontSendNotification);
        }
    };
}

TEST (LookAndFeelSlider, ChoosesTheFrameByTruncatingTheValueOverTheStrip)
{
    LookAndFeelSlider lookAndFeel;
    lookAndFeel.setFilmStrip (numberedStrip(), frameCount);
    ASSERT_EQ (lookAndFeel.numFrames, frameCount);
    ASSERT_EQ (lookAndFeel.frameWidth, frameSide);
    ASSERT_EQ (lookAndFeel.frameHeight, frameSide);

    struct Case { double value; int frame; };
    // 0.5 x 255 = 127.5 truncates to frame 127, not 128.
    for (const auto [value, frame] : { Case { 0.0, 0 }, Case { 1.0, 255 }, Case { 0.5, 127 }, Case { 0.999, 254 } })
    {
        UnitSlider slider (value);
        const auto drawn = drawKnob (lookAndFeel, slider);

        EXPECT_EQ (drawn.drawings, 1) << "value " << value;
        EXPECT_EQ (drawn.sourceY, frame * frameSide) << "value " << value;
        EXPECT_EQ (drawn.sourceSize, juce::Rectangle<int> (frameSide, frameSide)) << "value " << value;
        EXPECT_EQ (drawn.destination, juce::Rectangle<float> (0.0f, 0.0f, 40.0f, 40.0f)) << "value " << value;
    }
}

TEST (LookAndFeelSlider, FollowsTheValueLinearlyNotTheSkewedPosition)
{
    LookAndFeelSlider lookAndFeel;
    lookAndFeel.setFilmStrip (numberedStrip(), frameCount);

    juce::Slider slider;
    slider.setRange (0.0, 320.0);
    slider.setSkewFactor (0.3);
    slider.setValue (160.0, juce::dontSendNotification);

    EXPECT_EQ (drawKnob (lookAndFeel, slider).sourceY, 127 * frameSide);
}

TEST (LookAndFeelSlider, DrawsNothingWithoutAUsableStrip)
{
    UnitSlider slider (0.7);

    LookAndFeelSlider fresh;
    EXPECT_EQ (fresh.numFrames, 0);
    EXPECT_EQ (drawKnob (fresh, slider).drawings, 0);

    LookAndFeelSlider invalid;
    invalid.setFilmStrip (juce::Image(), 256);
    EXPECT_EQ (invalid.numFrames, 0);
    EXPECT_EQ (drawKnob (invalid, slider).drawings, 0);

    // A strip shorter than it is wide has no frames.
    LookAndFeelSlider noFrames;
    noFrames.setFilmStrip (juce::Image (juce::Image::ARGB, 8, 4, true), 0);
    EXPECT_EQ (drawKnob (noFrames, slider).drawings, 0);

    // A valid strip replaced by an invalid one keeps its frame size but no frames.
    LookAndFeelSlider replaced;
    replaced.setFilmStrip (numberedStrip(), frameCount);
    replaced.setFilmStrip (juce::Image(), frameCount);
    EXPECT_EQ (replaced.numFrames, 0);
    EXPECT_EQ (replaced.frameWidth, frameSide);
    EXPECT_EQ (drawKnob (replaced, slider).drawings, 0);
}

TEST (CustomFont, FontsAndLookAndFeelsShareOneEmbeddedTypeface)
{
    const auto first = getCustomFont();
    const auto second = getCustomFont();

    ASSERT_NE (first.getTypefacePtr(), nullptr);
    EXPECT_EQ (first.getTypefacePtr(), second.getTypefacePtr());
    EXPECT_EQ (first.getHeight(), 14.0f);
    EXPECT_EQ (second.getHeight(), 14.0f);
    EXPECT_TRUE (first.getTypefaceName().isNotEmpty());

    // Deriving another height keeps the typeface: the value labels rely on it.
    EXPECT_EQ (first.withHeight (8.45f).getTypefacePtr(), first.getTypefacePtr());

    CustomFontLookAndFeel one, two;
    const juce::Font sansSerif (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
    EXPECT_EQ (one.getTypefaceForFont (sansSerif), first.getTypefacePtr());
    EXPECT_EQ (two.getTypefaceForFont (sansSerif), first.getTypefacePtr());
}
