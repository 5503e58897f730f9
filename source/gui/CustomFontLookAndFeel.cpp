/*
 * Makes the embedded font's shared typeface the default sans-serif.
 */
#include "CustomFontLookAndFeel.h"

#include "CustomFont.h"

CustomFontLookAndFeel::CustomFontLookAndFeel()
{
    setDefaultSansSerifTypeface (getCustomFont().getTypefacePtr());
}
