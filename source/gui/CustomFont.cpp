#include "CustomFont.h"

#include "KestrovaResources.h"

namespace
{
    juce::Typeface::Ptr createTypeface()
    {
        auto typeface = juce::Typeface::createSystemTypefaceFor (
            KestrovaResources::kestrova_font_ttf, static_cast<size_t> (KestrovaResources::kestrova_font_ttfSize));

        // Lay out one glyph now. The typeface keeps its glyphs' outlines, and
        // the framework's debug builds count those objects in static counters
        // that are made when the first one is: made here, before the typeface
        // is stored, they outlive it at module unload and see every glyph gone.
        if (typeface != nullptr)
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions ("K", glyphs, offsets);
        }

        return typeface;
    }

    const juce::Typeface::Ptr& sharedTypeface()
    {
        // Made once, by whichever thread comes first; the others wait for it.
        // Released with the module's other static objects when it unloads.
        static const juce::Typeface::Ptr typeface = createTypeface();
        return typeface;
    }
}

juce::Font getCustomFont()
{
    // The framework's default height is 14.
    return juce::Font (sharedTypeface());
}
