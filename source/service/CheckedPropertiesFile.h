#pragma once

#include <juce_data_structures/juce_data_structures.h>

// A properties file in the framework's XML format: a "PROPERTIES" element with
// one "VALUE" element per key, holding the key in "name" and the value in
// "val", or as a child element when the value is itself XML.
//
// The file is read once, when the object is made, through SettingsFileText,
// and the text parsed is exactly the one checked there: a file that check
// refuses (too large, not a regular file, not text) and one that is not
// such a document both read as an empty one. Changes are saved as the
// options say, as the framework's properties file does: after the options'
// delay (at once when it is 0, never by itself when it is negative), and when
// the object is destroyed; nothing is saved unless a value changed or save is
// called.
class CheckedPropertiesFile : public juce::PropertySet,
                              private juce::Timer
{
public:
    CheckedPropertiesFile (const juce::File& file, const juce::PropertiesFile::Options& options);
    ~CheckedPropertiesFile() override;

    const juce::File& getFile() const noexcept { return file; }

    // Writes the file now; false when it cannot be written (or the options
    // forbid saving).
    bool save();

    // Writes the file if a value changed since it was last written.
    bool saveIfNeeded();

private:
    void load();
    void propertyChanged() override;
    void timerCallback() override;

    const juce::File file;
    const juce::PropertiesFile::Options options;
    bool needsWriting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedPropertiesFile)
};
