#include "CustomFont.h"

#include "KestrovaResources.h"

namespace
{
    const juce::Typeface::Ptr& sharedTypeface()
    {
        // Made once, by whichever thread comes first; the others wait for it.
        // Released with the module's other static objects when it unloads.
        static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
            KestrovaResources::kestrova_font_ttf, static_cast<size_t> (KestrovaResources::kestrova_font_ttfSize));

        return typeface;
    }
}

juce::Font getCustomFont()
{
    // The framework's default height is 14.
    return juce::Font (sharedTypeface());
}
