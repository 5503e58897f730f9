#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Service { class PresetManager; }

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
        // file stands for and lists the presets again.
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

        // Item id k of the list stands for element k - 1.
        juce::StringArray allPresets;

        std::unique_ptr<juce::FileChooser> fileChooser;

    private:
        void refreshPresetList();
        void showPresets (const juce::StringArray& presets);
        juce::String getShownPreset() const;
        void addPresetsToMenu (juce::PopupMenu& menu, const juce::String& prefix);
        void selectCurrentPreset();
        void stepPreset (int step);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanel)
    };
}
