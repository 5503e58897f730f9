#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace Service
{
    // Keeps the user's presets: XML copies of the parameter tree's state in a
    // folder below the user's Documents folder, one file per preset, sub-folders
    // allowed. A preset's name is its file's path relative to the preset folder,
    // with "/" between folder levels and without the extension.
    //
    // The current preset's name lives in the state as "presetName". The state's
    // device data (the DEVICE_IP property and the DEVICE_IP_LIST child) never
    // goes into a preset file and is carried over when a preset is loaded.
    //
    // Names that would lead outside the preset folder (a ".." folder level, a
    // leading "/" or "\", on Windows a drive) are refused: nothing is saved or
    // loaded, and getPresetFile gives no file for them. Every other name is
    // taken as it stands, "~" and ":" included where the system allows them.
    class PresetManager : public juce::ValueTree::Listener
    {
    public:
        // One preset as listed: its name and the very file it was found as.
        // The name alone may lead elsewhere: "Hall.FXB" is listed as "Hall",
        // whose file is "Hall.fxb", and both may exist where the file system
        // tells cases apart.
        struct ListedPreset
        {
            juce::String name;
            juce::File file;
        };

        // How far a listing looks: folder levels below the preset folder, and
        // names (of files and folders) looked at in all. Folder links may
        // lead anywhere, the root of the file system included.
        static constexpr int maxFolderDepth = 16;
        static constexpr int maxEntriesLookedAt = 10000;

        PresetManager (juce::AudioProcessorValueTreeState& valueTreeState,
                       const juce::String& companyName,
                       const juce::String& productName);
        ~PresetManager() override;

        // Writes the current state under the name, replacing an existing preset
        // of that name, and makes it the current preset. False when nothing
        // could be written; the current preset then stays what it was.
        bool savePreset (const juce::String& presetName);

        // Replaces the state with the preset's, keeps the live device data and
        // makes the name the current preset's. The state keeps its type
        // whatever the file's root element is called. A missing, unreadable
        // or oversized file, or anything but a plain file, changes nothing.
        // True when the preset was loaded.
        bool loadPreset (const juce::String& presetName);

        // As loadPreset, but reads the given file, which a listing found for
        // the name.
        bool loadPresetFrom (const juce::File& file, const juce::String& presetName);

        // All presets below the preset folder, sorted as getAllPresets sorts
        // their names; presets of the same name by their files' paths.
        //
        // Folder links are followed, but every folder is entered once, however
        // many paths lead to it: a link to a folder that holds it adds
        // nothing, and a folder reachable without a link keeps that path's
        // name. At most maxFolderDepth folder levels and maxEntriesLookedAt
        // names are looked at; what lies beyond is not listed.
        std::vector<ListedPreset> listPresets() const;

        // The names of listPresets, in natural order.
        juce::StringArray getAllPresets() const;

        // The file that belongs to the name; it need not exist. For a name that
        // would lead outside the preset folder this is an empty juce::File,
        // which names nothing: it never exists and deleting it does nothing.
        juce::File getPresetFile (const juce::String& presetName) const;

        void valueTreeRedirected (juce::ValueTree& tree) override;

        juce::AudioProcessorValueTreeState& valueTreeState;
        juce::Value currentPresetName;
        juce::Value deviceIpValue;
        juce::ValueTree deviceIpList;
        juce::File presetFolder;
        juce::String presetExtension;
        juce::String presetNamePropertyId;

    private:
        void bindTo (juce::ValueTree& state);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
    };
}
