#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The settings file of the framework's standalone shell: its audio device
// setup, input muting, last state and window position. The shell reads it
// whole through the framework's properties file before its window opens, and
// writes it again whenever it quits.
class StandaloneSettingsFile
{
public:
    // The options the shell opens the file with.
    static juce::PropertiesFile::Options options();

    // Where the shell keeps the file.
    static juce::File file();

    // Run before the shell starts: a file that SettingsFileText refuses (too
    // large, not a regular file, not UTF-8 text) is removed, so the shell
    // starts from its defaults instead of reading it, and writes a new one
    // when it quits. A folder in the file's place, which the shell reads as
    // empty, is left alone. True when the file was removed.
    static bool removeIfRefused();
};
