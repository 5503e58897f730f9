#include "LookAndFeelSlider.h"

void LookAndFeelSlider::setFilmStrip (juce::Image image, int frameCount)
{
    filmStrip = std::move (image);

    // A valid strip with no frames counts as no strip: the frame height would
    // need a division by zero.
    if (filmStrip.isValid() && frameCount > 0)
    {
        numFrames = frameCount;
        frameWidth = filmStrip.getWidth();
        frameHeight = filmStrip.getHeight() / frameCount;
    }
    else
    {
        numFrames = 0;
    }

    frameViews.clear();

    for (int frame = 0; frame < numFrames; ++frame)
        frameViews.push_back (filmStrip.getClippedImage ({ 0, frame * frameHeight, frameWidth, frameHeight }));
}

void LookAndFeelSlider::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                          float, float, float, juce::Slider& slider)
{
    if (! filmStrip.isValid() || numFrames <= 0)
        return;

    const auto value = static_cast<float> (slider.getValue());
    const auto minimum = static_cast<float> (slider.getMinimum());
    const auto maximum = static_cast<float> (slider.getMaximum());

    // A range without width has only its lowest frame; a value off its range
    // (never one of a slider) stays on the strip.
    float position = maximum > minimum ? (value - minimum) / (maximum - minimum) : 0.0f;

    if (! (position >= 0.0f))
        position = 0.0f;
    else if (position > 1.0f)
        position = 1.0f;

    const int frame = static_cast<int> (position * static_cast<float> (numFrames - 1));

    // Frame k's view is the strip's rectangle (0, k * frameHeight, frameWidth,
    // frameHeight); it is stretched over the slider's bounds.
    g.drawImage (frameViews[(size_t) frame], 0, 0, width, height, 0, 0, frameWidth, frameHeight, false);
}
