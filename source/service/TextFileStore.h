#pragma once

#include <sstream>
#include <string>

class AppDataFolder;
class GlobalData;
class Settings;

// Writes the product's small text files into the per-instance sub-folder of
// the application-data folders, and reads "GuiSettings.txt" back into the
// shared state record. Neither pointer is owned.
class TextFileStore
{
public:
    static constexpr int success = 1;
    static constexpr int folderNotCreated = -1;
    static constexpr int fileMissing = -5;

    TextFileStore (GlobalData* globalDataToUse, Settings* settingsToUse);

    // Writes the stream's text to sub-folder / (name + ".txt"), every line
    // ending in CR LF, without a byte-order mark, replacing the whole file.
    // Returns folderNotCreated when a folder on the way cannot be made
    // (nothing is written), otherwise success; the write itself is not checked.
    int writeTextFile (std::string name, std::stringstream& text);

    // Reads "GuiSettings.txt" by position into the record (which rewrites the
    // file through its setters). Returns success when the file was read,
    // fileMissing when there is none and folderNotCreated when a folder on
    // the way cannot be made. Unreadable entries keep the record's values.
    int loadGuiSettings();

    Settings* settings;
    GlobalData* globalData;

private:
    AppDataFolder makeAppDataFolder() const;
};
