#include "PresetPanel.h"

#include "PresetManager.h"

namespace Gui
{
    PresetPanel::RefreshingComboBox::~RefreshingComboBox()
    {
        onBeforeShowPopup = nullptr;
    }

    void PresetPanel::RefreshingComboBox::showPopup()
    {
        if (onBeforeShowPopup)
            onBeforeShowPopup();

        juce::ComboBox::showPopup();
    }

    PresetPanel::PresetPanel (Service::PresetManager& presetManagerToUse)
        : presetManager (presetManagerToUse)
    {
        const std::pair<juce::TextButton*, const char*> buttons[] {
            { &saveButton, "Save" }, { &deleteButton, "Delete" },
            { &previousPresetButton, "<" }, { &nextPresetButton, ">" },
        };

        for (const auto& [button, text] : buttons)
        {
            button->setButtonText (text);
            button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
            addAndMakeVisible (button);
            button->addListener (this);
        }

        presetList.setTextWhenNothingSelected ("No Preset Selected");
        presetList.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        presetList.onBeforeShowPopup = [this] { refreshPresetList(); };
        addAndMakeVisible (presetList);
        presetList.addListener (this);

        refreshPresetList();
    }

    PresetPanel::~PresetPanel()
    {
        saveButton.removeListener (this);
        deleteButton.removeListener (this);
        previousPresetButton.removeListener (this);
        nextPresetButton.removeListener (this);
        presetList.removeListener (this);
    }

    void PresetPanel::resized()
    {
        const int width = std::max (0, getWidth() - 8);
        const int height = std::max (0, getHeight() - 8);
        auto content = juce::Rectangle<int> (4, 4, width, height);

        const auto place = [] (juce::Component& component, juce::Rectangle<int> slot)
        {
            component.setBounds (slot.getX() + 4, slot.getY() + 4,
                                 std::max (0, slot.getWidth() - 8), std::max (0, slot.getHeight() - 8));
        };

        const auto share = [width] (float fraction)
        {
            return static_cast<int> (static_cast<float> (width) * fraction);
        };

        place (saveButton, content.removeFromLeft (share (0.2f)));
        place (previousPresetButton, content.removeFromLeft (share (0.1f)));
        place (presetList, content.removeFromLeft (share (0.4f)));
        place (nextPresetButton, content.removeFromLeft (share (0.1f)));
        place (deleteButton, content);
    }

    void PresetPanel::refreshPresetList()
    {
        showPresets (presetManager.getAllPresets());
    }

    void PresetPanel::showPresets (const juce::StringArray& presets)
    {
        presetList.clear (juce::dontSendNotification);
        allPresets = presets;

        auto* rootMenu = presetList.getRootMenu();
        addPresetsToMenu (*rootMenu, {});
        rootMenu->addSeparator();
        rootMenu->addItem (openPresetsFolderId, "Open Presets Folder...", true, false);

        selectCurrentPreset();
    }

    void PresetPanel::addPresetsToMenu (juce::PopupMenu& menu, const juce::String& prefix)
    {
        juce::StringArray folders;

        for (const auto& name : allPresets)
        {
            if (! name.startsWith (prefix))
                continue;

            const auto rest = name.substring (prefix.length());

            if (! rest.containsChar ('/'))
                continue;

            const auto folder = rest.upToFirstOccurrenceOf ("/", false, false);

            if (folders.contains (folder))
                continue;

            folders.add (folder);
            juce::PopupMenu subMenu;
            addPresetsToMenu (subMenu, prefix + folder + "/");
            menu.addSubMenu (folder, subMenu, true);
        }

        for (int i = 0; i < allPresets.size(); ++i)
        {
            const auto& name = allPresets[i];

            if (! name.startsWith (prefix))
                continue;

            const auto rest = name.substring (prefix.length());

            if (! rest.containsChar ('/'))
                menu.addItem (i + 1, rest, true, false);
        }
    }

    void PresetPanel::selectCurrentPreset()
    {
        const int index = allPresets.indexOf (presetManager.currentPresetName.toString());
        presetList.setSelectedId (index + 1, juce::dontSendNotification);
    }

    juce::String PresetPanel::getShownPreset() const
    {
        const int id = presetList.getSelectedId();
        return id >= 1 && id <= allPresets.size() ? allPresets[id - 1] : juce::String();
    }

    juce::String PresetPanel::getPresetNameForFile (const juce::File& file) const
    {
        const auto base = file.getFileNameWithoutExtension();
        const auto& folder = presetManager.presetFolder;
        const auto parent = file.getParentDirectory();

        if (file.isAChildOf (folder) && ! parent.getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
            return parent.getRelativePathFrom (folder).replaceCharacter ('\\', '/') + "/" + base;

        return base;
    }

    void PresetPanel::saveChosenFile (const juce::File& chosenFile)
    {
        if (chosenFile == juce::File())
            return;

        presetManager.savePreset (getPresetNameForFile (chosenFile));
        refreshPresetList();
    }

    void PresetPanel::stepPreset (int step)
    {
        // The menu is rebuilt from the very list the step is taken in, so the
        // item shown is the preset loaded, whatever came or went meanwhile.
        const auto presets = presetManager.getAllPresets();

        if (presets.isEmpty())
        {
            showPresets (presets);
            return;
        }

        int index = presets.indexOf (presetManager.currentPresetName.toString()) + step;

        if (index < 0)
            index = presets.size() - 1;
        else if (index > presets.size() - 1)
            index = 0;

        presetManager.loadPreset (presets[index]);

        // Selects the loaded preset; should the load have failed, the preset
        // the state still has.
        showPresets (presets);
    }

    void PresetPanel::buttonClicked (juce::Button* button)
    {
        if (button == &saveButton)
        {
            fileChooser = std::make_unique<juce::FileChooser> ("Please enter the name of the preset to save",
                                                               presetManager.presetFolder,
                                                               "*." + presetManager.presetExtension,
                                                               true, false, nullptr);

            // Where the system has no native dialog the framework's own file
            // browser is shown, which must be told that it picks a file.
            fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                      [this] (const juce::FileChooser& chooser) { saveChosenFile (chooser.getResult()); });
        }
        else if (button == &previousPresetButton)
        {
            stepPreset (-1);
        }
        else if (button == &nextPresetButton)
        {
            stepPreset (1);
        }
        else if (button == &deleteButton)
        {
            // Only the preset the bar shows is deleted, whatever name the
            // state holds (a restored host state may hold another one).
            const auto name = getShownPreset();

            if (name.isEmpty())
                return;

            const auto file = presetManager.getPresetFile (name);

            if (file.existsAsFile() && file.deleteFile() && presetManager.currentPresetName.toString() == name)
                presetManager.currentPresetName = juce::String();

            refreshPresetList();
        }
    }

    void PresetPanel::comboBoxChanged (juce::ComboBox* box)
    {
        if (box != &presetList)
            return;

        const int id = presetList.getSelectedId();

        if (id == openPresetsFolderId)
        {
            selectCurrentPreset();
            showFolder (presetManager.presetFolder);
        }
        else if (id >= 1 && id <= allPresets.size())
        {
            presetManager.loadPreset (allPresets[id - 1]);
        }
    }
}
