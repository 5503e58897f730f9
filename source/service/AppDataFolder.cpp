/*
 * Builds the product's folder paths from the roaming application-data folder and the three stored
 * names, each getter adding one level to the one before. Nothing is cached: every call asks for
 * the roaming folder again, so a changed name takes effect on the next call.
 */
#include "AppDataFolder.h"

#include "SpecialFolders.h"

AppDataFolder::AppDataFolder (const juce::String& parentFolderNameToUse,
                              const juce::String& productNameToUse,
                              const juce::String& subfolderNameToUse)
    : parentFolderName (parentFolderNameToUse),
      productName (productNameToUse),
      subfolderName (subfolderNameToUse)
{
}

juce::File AppDataFolder::getBaseFolder() const
{
    return SpecialFolders::getRoamingAppDataFolder()
        .getChildFile (parentFolderName)
        .getChildFile (productName);
}

juce::File AppDataFolder::getSubfolder() const
{
    return getBaseFolder().getChildFile (subfolderName);
}

juce::File AppDataFolder::getImagesFolder() const
{
    return getSubfolder().getChildFile ("Images");
}

juce::String AppDataFolder::createFolders() const
{
    // Outermost first, so each folder's parent exists when its turn comes; createDirectory also
    // succeeds on a folder that is already there.
    for (const auto& folder : { getBaseFolder(), getSubfolder(), getImagesFolder() })
    {
        const auto result = folder.createDirectory();

        if (result.failed())
            return result.getErrorMessage();
    }

    return {};
}
