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

    // Where a refused file is put aside: beside the file, its name followed
    // by ".damaged".
    static juce::File damagedFile();

    // Run before the shell starts: a file that SettingsFileText refuses (too
    // large, not a regular file, not text) is renamed to damagedFile(),
    // replacing one put aside before, so the shell starts from its defaults
    // and writes a new file when it quits while the user keeps the old one.
    // A folder in the file's place, which the shell reads as empty, is left
    // alone. Nothing is ever removed: when the rename fails (a folder without
    // write access, a folder under the new name) the file stays where it is
    // and the shell reads it as it would without this check. True when the
    // file was put aside.
    static bool setAsideIfRefused();
};
