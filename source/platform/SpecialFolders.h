#pragma once

#include <juce_core/juce_core.h>

// Answers where the operating system keeps the current user's folders.
class SpecialFolders
{
public:
    // The roaming application-data folder. On Windows the shell's roaming
    // application-data folder (an empty path when the shell reports none); on
    // other systems the user's configuration folder.
    static juce::File getRoamingAppDataFolder();

    // The user's Documents folder.
    static juce::File getDocumentsFolder();

    // The application-data folder shared by all users of the computer. On
    // Windows the shell's common application-data folder (an empty path when
    // the shell reports none); on Linux and the BSDs the first system
    // configuration folder of $XDG_CONFIG_DIRS, or /etc/xdg when that names none.
    static juce::File getCommonAppDataFolder();
};
