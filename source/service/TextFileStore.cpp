#include "TextFileStore.h"

#include "AppDataFolder.h"
#include "GlobalData.h"
#include "Settings.h"
#include "TextConversions.h"

#include <array>
#include <stdexcept>

namespace
{
    juce::String fromStdString (const std::string& text)
    {
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }

    // Cuts the first four entries of the form "key = value;" by position: an
    // entry starts two characters after the first "=" and ends before the
    // first ";" of the remaining text. Keys are not compared. Once no ";" is
    // left, the remaining entries stay empty.
    std::array<std::string, 4> cutGuiSettingsEntries (std::string text)
    {
        std::array<std::string, 4> entries;

        for (auto& entry : entries)
        {
            const auto semicolon = text.find (';');

            if (semicolon == std::string::npos)
                break;

            const auto equals = text.find ('=');
            const long long key = equals == std::string::npos ? -1 : static_cast<long long> (equals);
            const long long end = static_cast<long long> (semicolon);
            const long long start = key + 2;
            const long long length = end - key - 2;
            const long long size = static_cast<long long> (text.size());

            // A cut that would start past the end of the text (an "=" as the
            // very last character) leaves the entry empty.
            if (start <= size)
            {
                if (length < 0 || start + length > size)
                    entry = text.substr (static_cast<size_t> (start));
                else
                    entry = text.substr (static_cast<size_t> (start), static_cast<size_t> (length));
            }

            text = text.substr (semicolon + 1);
        }

        return entries;
    }
}

TextFileStore::TextFileStore (GlobalData* globalDataToUse, Settings* settingsToUse)
    : settings (settingsToUse),
      globalData (globalDataToUse)
{
}

AppDataFolder TextFileStore::makeAppDataFolder() const
{
    const auto subfolderName = globalData->useFirstSubfolder ? juce::String ("1")
                                                             : juce::String (globalData->subfolderNumber);

    return AppDataFolder (fromStdString (settings->getParentFolderName()),
                          fromStdString (settings->getProductName()),
                          subfolderName);
}

int TextFileStore::writeTextFile (std::string name, std::stringstream& text)
{
    const auto folder = makeAppDataFolder();

    if (folder.createFolders().isNotEmpty())
        return folderNotCreated;

    const auto file = folder.getSubfolder().getChildFile (fromStdString (name + ".txt"));
    file.replaceWithText (fromStdString (text.str()), false, false, "\r\n");
    return success;
}

int TextFileStore::loadGuiSettings()
{
    const auto folder = makeAppDataFolder();

    if (folder.createFolders().isNotEmpty())
        return folderNotCreated;

    const auto file = folder.getSubfolder().getChildFile ("GuiSettings.txt");

    if (file.getFullPathName().isEmpty() || ! file.exists())
        return fileMissing;

    const auto text = file.isDirectory() ? juce::String() : file.loadFileAsString();
    const auto content = text.toStdString();

    if (content.empty())
        return success;

    const auto entries = cutGuiSettingsEntries (content);

    // A size that is no number or lies outside the float range keeps the
    // current size; the remaining entries still apply.
    try
    {
        globalData->setGuiSize (stdStringToFloat (entries[0]));
    }
    catch (const std::invalid_argument&) {}
    catch (const std::out_of_range&) {}

    globalData->setKnobResolution (static_cast<float> (stdStringToInt (entries[1])));
    globalData->setZeroPreset (entries[3] != "0");

    if (! entries[2].empty())
        globalData->fps = stdStringToInt (entries[2]);

    return success;
}
