#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

#include "CheckedPropertiesFile.h"

// The window-scale properties file, in the framework's XML properties format,
// kept as two files: one common to all users of the computer and one of the
// current user. The user's file falls back to the common one for a key it
// lacks.
//
// Both are named "WindowScale" with the options' suffix, in a folder named
// after the application: below the common application-data folder and below
// the user's roaming application-data folder (on Linux the system and the
// user's XDG configuration folders). The standalone program's own settings
// file carries the product's name, so the two never share a file.
//
// The common file is shared by every user of the computer: each file is
// read once, as CheckedPropertiesFile reads it, and one that it refuses gives
// the defaults.
class WindowScaleProperties
{
public:
    WindowScaleProperties() = default;

    // Saves pending changes of both files.
    ~WindowScaleProperties();

    // Takes the application name, the suffix and the saving options; the
    // files are opened on first use.
    void setStorageParameters (const juce::PropertiesFile::Options& newOptions);

    // The common file when it can be saved (tested once, by saving it), else,
    // when returnUserPropertiesIfReadOnly is true, the user's file. Null when
    // there is no place for the file that would be returned.
    CheckedPropertiesFile* getCommonSettings (bool returnUserPropertiesIfReadOnly);

    // The user's file; null when there is no place for it.
    CheckedPropertiesFile* getUserSettings();

    bool saveIfNeeded();

    // Where the two files live for the options.
    static juce::File getCommonFile (const juce::PropertiesFile::Options& options);
    static juce::File getUserFile (const juce::PropertiesFile::Options& options);

private:
    void openFiles();

    juce::PropertiesFile::Options options;
    // The user's file falls back to the common one, so it goes first.
    std::unique_ptr<CheckedPropertiesFile> commonProperties;
    std::unique_ptr<CheckedPropertiesFile> userProperties;
    bool filesOpened = false;
    int commonFileIsReadOnly = 0; // 0 untested, 1 read-only, -1 writable

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowScaleProperties)
};
