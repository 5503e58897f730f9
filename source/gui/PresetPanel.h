#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "PresetManager.h"

#include <functional>
#include <memory>
#include <vector>

namespace Gui
{
    // The strip above the main panel: save the current settings as a preset,
    // step to the previous or next preset, pick one from a drop-down list with
    // a sub-menu per folder, and delete the preset the list shows. A preset is named
    // by its path below the preset folder, "/" between folder levels, without
    // the extension.
    class PresetPanel : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener
    {
    public:
        // A combo box that runs a callback just before its list opens.
        class RefreshingComboBox : public juce::ComboBox
        {
        public:
            ~RefreshingComboBox() override;

            void showPopup() override;

            std::function<void()> onBeforeShowPopup;
        };

        static constexpr int openPresetsFolderId = 1000000;

        explicit PresetPanel (Service::PresetManager& presetManagerToUse);
        ~PresetPanel() override;

        void resized() override;
        void buttonClicked (juce::Button* button) override;
        void comboBoxChanged (juce::ComboBox* box) override;

        // What the save dialog does with the file chosen in it: an empty file
        // (a cancelled dialog) does nothing, any other saves the preset the
        // file stands for and lists the presets again. A save that writes
        // nothing says so in a box.
        void saveChosenFile (const juce::File& chosenFile);

        // The preset that a file chosen in the save dialog stands for: its
        // folders below the preset folder and its name without the extension;
        // a file directly in the preset folder or outside it gives a preset at
        // the top level.
        juce::String getPresetNameForFile (const juce::File& file) const;

        // Shows a folder in the system's file browser.
        std::function<void (const juce::File&)> showFolder = [] (const juce::File& folder) { folder.revealToUser(); };

        Service::PresetManager& presetManager;
        juce::TextButton saveButton;
        juce::TextButton deleteButton;
        juce::TextButton previousPresetButton;
        juce::TextButton nextPresetButton;
        RefreshingComboBox presetList;

        // Item id k of the list stands for element k - 1 of both: the
        // preset's name and the file it was listed from, through which it is
        // loaded and deleted.
        juce::StringArray allPresets;
        juce::Array<juce::File> allPresetFiles;

        // The file this bar last loaded or saved the current preset through.
        // Of listed presets that share the current preset's name, it tells
        // which one the bar shows.
        juce::File currentPresetFile;

        std::unique_ptr<juce::FileChooser> fileChooser;

    private:
        void refreshPresetList();
        void showPresets (const std::vector<Service::PresetManager::ListedPreset>& presets);
        void addPresetsToMenu (juce::PopupMenu& menu, const juce::String& prefix);
        int findCurrentPreset() const;
        void selectCurrentPreset();
        void loadListedPreset (int index);
        void stepPreset (int step);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanel)
    };
}
