#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "WrappedPluginEditor.h"

namespace
{
    struct Difference
    {
        int inside = 0;
        int outside = 0;
    };

    // Pixels that differ between two renderings, inside and outside an area
    // (widened by a pixel for anti-aliased edges); pixels in the ignored area
    // are not counted.
    Difference compare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area,
                        juce::Rectangle<int> ignored = {})
    {
        Difference difference;
        const auto widened = area.expanded (1);

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y) && ! ignored.contains (x, y))
                    ++(widened.contains (x, y) ? difference.inside : difference.outside);

        return difference;
    }

    // Renders the whole editor window, children included, at scale 1 or 2.
    class EditorSnapshot : public ::testing::TestWithParam<int>
    {
    protected:
        EditorSnapshot() : processor (std::make_unique<PluginProcessor>())
        {
            editor.reset (dynamic_cast<WrappedPluginEditor*> (processor->createEditor()));
            editor->setSize (800 * scale, 210 * scale);
        }

        ~EditorSnapshot() override
        {
            editor.reset();
            processor.reset();
            deliverPostedMessages();
        }

        juce::Image render()
        {
            deliverPostedMessages();
            return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        }

        // A rectangle of the main panel's design coordinates in window pixels.
        juce::Rectangle<int> inWindow (juce::Rectangle<int> panelArea) const
        {
            return (panelArea + juce::Point<int> (0, 32)) * scale;
        }

        const int scale = GetParam();
        std::unique_ptr<PluginProcessor> processor;
        std::unique_ptr<WrappedPluginEditor> editor;
    };
}

TEST_P (EditorSnapshot, DrawsAnOpaqueBackgroundUnderThePanel)
{
    const auto image = render();
    ASSERT_EQ (image.getWidth(), 800 * scale);
    ASSERT_EQ (image.getHeight(), 210 * scale);

    // Places no child covers, across the whole panel, corners included.
    for (const auto& point : { juce::Point<int> (1, 1), juce::Point<int> (798, 1), juce::Point<int> (1, 176),
                               juce::Point<int> (798, 176), juce::Point<int> (400, 160), juce::Point<int> (40, 90) })
    {
        const auto at = (point + juce::Point<int> (0, 32)) * scale;
        EXPECT_EQ (image.getPixelAt (at.x, at.y).getAlpha(), 255) << point.toString();
    }

    // A picture, not one flat colour.
    EXPECT_NE (image.getPixelAt (40 * scale, 40 * scale), image.getPixelAt (400 * scale, 190 * scale));
}

TEST_P (EditorSnapshot, TheKnobsFrameFollowsItsParameter)
{
    setParameter (*processor, "size", 0.33f);
    const auto lowest = render();
    setParameter (*processor, "size", 1.0f);
    const auto highest = render();

    const auto knob = compare (lowest, highest, inWindow ({ 380, 104, 40, 40 }));
    EXPECT_GT (knob.inside, 20 * scale * scale);

    // Only the knob and its value label change, and the decay time's label,
    // which depends on the size.
    const auto knobAndLabel = compare (lowest, highest, inWindow ({ 380, 104, 83, 40 }),
                                       inWindow ({ 559, 56, 29, 9 }).expanded (1));
    EXPECT_EQ (knobAndLabel.outside, 0);
}

TEST_P (EditorSnapshot, TheLampAndTheMeterAreWhereTheLayoutSays)
{
    const auto running = render();
    processor->bypassParameter->setValueNotifyingHost (1.0f);
    const auto bypassed = render();

    const auto lamp = compare (running, bypassed, inWindow ({ 271, 101, 60, 60 }));
    EXPECT_GT (lamp.inside, 400 * scale * scale);
    EXPECT_EQ (lamp.outside, 0);

    processor->roundMeter->outputLevel = 30.0f;
    processor->roundMeter->inputLevel = 30.0f;
    const auto loud = render();

    const auto meter = compare (bypassed, loud, inWindow ({ 386, 45, 28, 28 }));
    EXPECT_GT (meter.inside, 50 * scale * scale);
    EXPECT_EQ (meter.outside, 0);
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorSnapshot, ::testing::Values (1, 2),
                          [] (const ::testing::TestParamInfo<int>& info) { return "Scale" + std::to_string (info.param); });
