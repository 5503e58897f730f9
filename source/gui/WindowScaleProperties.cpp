/*
 * Places and lazily opens two CheckedPropertiesFile objects, one common to all users and one of
 * the current user, from the stored options; the user's file takes the common one as its fallback.
 * setStorageParameters drops both files and forgets the read-only test, and the getters reopen
 * them on their next call. The destructor saves whatever is pending.
 */
#include "WindowScaleProperties.h"

#include "SpecialFolders.h"

namespace
{
    // Gives base/folder/WindowScale.suffix, with the folder named after the application when no
    // folder name is set; e.g. the suffix "settings" or ".settings" both give
    // WindowScale.settings. An empty application name gives no file.
    juce::File fileBelow (const juce::File& base, const juce::PropertiesFile::Options& options)
    {
        // An empty base means the system names no such folder.
        if (base == juce::File() || options.applicationName.isEmpty())
            return {};

        const auto folderName = options.folderName.isNotEmpty() ? options.folderName : options.applicationName;
        const auto suffix = options.filenameSuffix.trimCharactersAtStart (".");

        return base.getChildFile (folderName).getChildFile ("WindowScale").withFileExtension (suffix);
    }

    std::unique_ptr<CheckedPropertiesFile> openFile (const juce::File& file, const juce::PropertiesFile::Options& options)
    {
        if (file == juce::File())
            return nullptr;

        return std::make_unique<CheckedPropertiesFile> (file, options);
    }
}

WindowScaleProperties::~WindowScaleProperties()
{
    saveIfNeeded();
}

void WindowScaleProperties::setStorageParameters (const juce::PropertiesFile::Options& newOptions)
{
    options = newOptions;
    // The user's file is dropped first, as it holds the common one as its fallback.
    userProperties.reset();
    commonProperties.reset();
    filesOpened = false;
    commonFileIsReadOnly = 0;
}

juce::File WindowScaleProperties::getCommonFile (const juce::PropertiesFile::Options& options)
{
    return fileBelow (SpecialFolders::getCommonAppDataFolder(), options);
}

juce::File WindowScaleProperties::getUserFile (const juce::PropertiesFile::Options& options)
{
    return fileBelow (SpecialFolders::getRoamingAppDataFolder(), options);
}

void WindowScaleProperties::openFiles()
{
    if (filesOpened)
        return;

    // Set before opening, so a file with no place gives null on later calls without another
    // attempt.
    filesOpened = true;

    auto commonOptions = options;
    commonOptions.commonToAllUsers = true;
    commonProperties = openFile (getCommonFile (options), commonOptions);

    auto userOptions = options;
    userOptions.commonToAllUsers = false;
    userProperties = openFile (getUserFile (options), userOptions);

    if (userProperties != nullptr)
        userProperties->setFallbackPropertySet (commonProperties.get());
}

CheckedPropertiesFile* WindowScaleProperties::getCommonSettings (bool returnUserPropertiesIfReadOnly)
{
    openFiles();

    if (returnUserPropertiesIfReadOnly)
    {
        // A missing common file counts as read-only, so the user's file is returned instead.
        if (commonFileIsReadOnly == 0)
            commonFileIsReadOnly = (commonProperties != nullptr && commonProperties->save()) ? -1 : 1;

        if (commonFileIsReadOnly > 0)
            return userProperties.get();
    }

    return commonProperties.get();
}

CheckedPropertiesFile* WindowScaleProperties::getUserSettings()
{
    openFiles();
    return userProperties.get();
}

bool WindowScaleProperties::saveIfNeeded()
{
    // The user's file is saved first; if that fails, the common one is not tried on this call.
    return (userProperties == nullptr || userProperties->saveIfNeeded())
        && (commonProperties == nullptr || commonProperties->saveIfNeeded());
}
