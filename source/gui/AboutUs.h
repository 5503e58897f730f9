#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The about window. It owns itself: closing it deletes it. Every open about
// window closes when the last effect instance of the module goes away, so
// that none outlives the code it runs in.
class AboutUs : public juce::DocumentWindow
{
public:
    AboutUs (const juce::String& title, juce::Colour backgroundColour, const juce::String& version);
    ~AboutUs() override;

    void closeButtonPressed() override;

    // Opens a new about window with its top-left corner at the given logical
    // mouse position, truncated toward zero.
    static AboutUs* open (const juce::String& version, juce::Point<float> mousePosition);

    static constexpr int windowSize = 300;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutUs)
};
