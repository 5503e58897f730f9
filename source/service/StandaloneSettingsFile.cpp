/*
 * Finds the standalone shell's settings file through the same options the shell opens it with, and
 * before the shell starts renames a file whose text is refused to a sibling named with ".damaged"
 * added.
 */
#include "StandaloneSettingsFile.h"

#include "ReplacingRename.h"
#include "SettingsFileText.h"

juce::PropertiesFile::Options StandaloneSettingsFile::options()
{
    juce::PropertiesFile::Options shellOptions;
    shellOptions.applicationName = JucePlugin_Name;
    shellOptions.filenameSuffix = ".settings";
    shellOptions.osxLibrarySubFolder = "Application Support";
   #if JUCE_LINUX || JUCE_BSD
    shellOptions.folderName = "~/.config";
   #else
    shellOptions.folderName = "";
   #endif
    return shellOptions;
}

juce::File StandaloneSettingsFile::file()
{
    return options().getDefaultFile();
}

juce::File StandaloneSettingsFile::damagedFile()
{
    const auto settingsFile = file();
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".damaged");
}

bool StandaloneSettingsFile::setAsideIfRefused()
{
    const auto settingsFile = file();
    juce::String text;

    // Only a refused read leads on to the rename; a folder in the file's place is left alone,
    // refused or not.
    if (SettingsFileText::read (settingsFile, text) != SettingsFileText::Outcome::refused
        || settingsFile.isDirectory())
        return false;

    return ReplacingRename::rename (settingsFile, damagedFile());
}
