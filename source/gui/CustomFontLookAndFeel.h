#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's look-and-feel with the embedded font as its default
// sans-serif typeface; colours and everything else stay the framework's.
class CustomFontLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomFontLookAndFeel();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomFontLookAndFeel)
};
