#pragma once

#include <juce_core/juce_core.h>

// Names the product's folders below the user's roaming application-data
// folder and creates them:
//   roaming / parent level / product            (base folder)
//   base / sub-folder                           (per-instance sub-folder)
//   base / sub-folder / "Images"                (images folder)
// An empty parent level adds no folder level.
class AppDataFolder
{
public:
    AppDataFolder (const juce::String& parentFolderName,
                   const juce::String& productName,
                   const juce::String& subfolderName);

    juce::File getBaseFolder() const;
    juce::File getSubfolder() const;
    juce::File getImagesFolder() const;

    // Creates the base folder, the sub-folder and the images folder, in this
    // order, stopping at the first that fails. Returns that failure's message,
    // or an empty text when all three exist afterwards.
    juce::String createFolders() const;

    juce::String parentFolderName;
    juce::String productName;
    juce::String subfolderName;
};
