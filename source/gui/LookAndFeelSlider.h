#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Draws a rotary slider as one frame of a vertical image strip: square frames
// stacked top to bottom, the lowest value at the top. The frame follows the
// slider's value linearly from its minimum to its maximum. One instance can
// draw any number of sliders; it shares the strip's pixels with the caller.
class LookAndFeelSlider : public juce::LookAndFeel_V4
{
public:
    LookAndFeelSlider() = default;

    // Takes the strip and how many frames it holds. An invalid image leaves
    // no frames, and the sliders are then drawn as nothing.
    void setFilmStrip (juce::Image image, int frameCount);

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    juce::Image filmStrip;
    int numFrames = 0;
    int frameWidth = 0;
    int frameHeight = 0;

private:
    // One view per frame into the strip's pixels, made once, so that a paint
    // need not make a new view of the frame it draws.
    std::vector<juce::Image> frameViews;

public:
private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelSlider)
};
