#pragma once

#include <juce_core/juce_core.h>

// Gives a file (or whatever else is in its place) a new name on the same
// volume in one step, replacing a file that already has the new name. Nothing
// is ever copied or removed on the way: when the rename cannot be done (no
// write access to the folder, a folder holding the new name, a file another
// program keeps open on Windows) both names stay as they were.
class ReplacingRename
{
public:
    // True when what was at source is now at target.
    static bool rename (const juce::File& source, const juce::File& target);
};
