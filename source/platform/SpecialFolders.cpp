/*
 * Resolves the user's and the machine's standard folders: on Windows by asking the shell for its
 * special folders, elsewhere mostly through the framework's special locations, with the shared
 * folder on Linux and the BSDs taken from the XDG configuration search list. A failed shell lookup
 * gives an empty File, which callers must be ready for.
 */
#include "SpecialFolders.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shlobj.h>
#endif

juce::File SpecialFolders::getRoamingAppDataFolder()
{
   #if JUCE_WINDOWS
    // The shell call needs a buffer of at least MAX_PATH characters; the FALSE below tells it not
    // to create the folder.
    WCHAR path[MAX_PATH + 1] = {};

    if (SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
        return juce::File (juce::String (path));

    return juce::File();
   #else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #endif
}

juce::File SpecialFolders::getDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File SpecialFolders::getCommonAppDataFolder()
{
   #if JUCE_WINDOWS
    WCHAR path[MAX_PATH + 1] = {};

    if (SHGetSpecialFolderPathW (nullptr, path, CSIDL_COMMON_APPDATA, FALSE))
        return juce::File (juce::String (path));

    return juce::File();
   #elif JUCE_LINUX || JUCE_BSD
    // A list of absolute folders separated by ':', most important first;
    // relative entries are invalid and ignored.
    const auto folders = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_DIRS", {}),
                                                        ":", {});

    // Example: "relative/dir:/opt/xdg:/etc/xdg" gives /opt/xdg, the first entry that starts with
    // '/'.
    for (const auto& folder : folders)
        if (folder.startsWithChar ('/'))
            return juce::File (folder);

    // An unset or empty variable, or one holding only relative entries, falls through to this
    // default.
    return juce::File ("/etc/xdg");
   #else
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
   #endif
}
