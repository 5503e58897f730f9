#pragma once

#include <juce_graphics/juce_graphics.h>

// A font of height 14 on the embedded TrueType font. Every font returned
// shares one typeface, made from the embedded data on the first call (from
// any thread) and kept until the module is unloaded.
juce::Font getCustomFont();
