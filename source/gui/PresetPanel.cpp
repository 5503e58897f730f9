/*
 * A bar of Save, previous, next and Delete buttons around a combo box of presets, kept in step
 * with a PresetManager. Each refresh asks the manager for its list and stores names and files in
 * parallel arrays whose index plus one is the item id, then rebuilds the menu with names holding
 * '/' grouped into nested submenus. The bar remembers the file it last loaded or saved, so that
 * among equal names it selects that one. The box refreshes itself before each popup, so files
 * added or removed on disk show when the menu opens.
 */
#include "PresetPanel.h"

namespace Gui
{
    PresetPanel::RefreshingComboBox::~RefreshingComboBox()
    {
        onBeforeShowPopup = nullptr;
    }

    void PresetPanel::RefreshingComboBox::showPopup()
    {
        // The owner rebuilds the items before the framework builds the popup from them.
        if (onBeforeShowPopup)
            onBeforeShowPopup();

        juce::ComboBox::showPopup();
    }

    PresetPanel::PresetPanel (Service::PresetManager& presetManagerToUse)
        : presetManager (presetManagerToUse)
    {
        // Each button is set up alike; buttonClicked tells them apart by address.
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

        // Fills the box and selects the current preset before the bar is first shown.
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
        // The content is the panel inset by 4 on each side, clamped at zero for a panel narrower
        // or shorter than 8.
        const int width = std::max (0, getWidth() - 8);
        const int height = std::max (0, getHeight() - 8);
        auto content = juce::Rectangle<int> (4, 4, width, height);

        // Each slot is inset by a further 4 on each side, leaving 8 pixels between neighbours.
        const auto place = [] (juce::Component& component, juce::Rectangle<int> slot)
        {
            component.setBounds (slot.getX() + 4, slot.getY() + 4,
                                 std::max (0, slot.getWidth() - 8), std::max (0, slot.getHeight() - 8));
        };

        // Shares come from the whole inset width, not from what is left: with a width of 400 Save
        // gets 80, each step button 40 and the list 160, leaving 80 for Delete.
        const auto share = [width] (float fraction)
        {
            return static_cast<int> (static_cast<float> (width) * fraction);
        };

        place (saveButton, content.removeFromLeft (share (0.2f)));
        place (previousPresetButton, content.removeFromLeft (share (0.1f)));
        place (presetList, content.removeFromLeft (share (0.4f)));
        place (nextPresetButton, content.removeFromLeft (share (0.1f)));
        // Delete takes whatever the four shares left, including pixels lost when the shares are
        // truncated.
        place (deleteButton, content);
    }

    void PresetPanel::refreshPresetList()
    {
        showPresets (presetManager.listPresets());
    }

    void PresetPanel::showPresets (const std::vector<Service::PresetManager::ListedPreset>& presets)
    {
        // Cleared without notification, so emptying the box loads nothing.
        presetList.clear (juce::dontSendNotification);
        allPresets.clearQuick();
        // Both arrays keep one entry per listed preset: entry i of allPresetFiles is the file of
        // entry i of allPresets.
        allPresetFiles.clearQuick();

        for (const auto& preset : presets)
        {
            allPresets.add (preset.name);
            allPresetFiles.add (preset.file);
        }

        auto* rootMenu = presetList.getRootMenu();
        addPresetsToMenu (*rootMenu, {});
        rootMenu->addSeparator();
        // comboBoxChanged checks this id before the preset ids.
        rootMenu->addItem (openPresetsFolderId, "Open Presets Folder...", true, false);

        // Clearing the box dropped its selection, so the selection is set again after every
        // rebuild.
        selectCurrentPreset();
    }

    void PresetPanel::addPresetsToMenu (juce::PopupMenu& menu, const juce::String& prefix)
    {
        juce::StringArray folders;

        // Submenus come first: each distinct first folder under the prefix gets one, filled by
        // recursion with that folder added to the prefix. For "Hall", "Rooms/Small" and
        // "Rooms/Large" the top menu gets one "Rooms" submenu, then "Hall".
        for (const auto& name : allPresets)
        {
            if (! name.startsWith (prefix))
                continue;

            const auto rest = name.substring (prefix.length());

            if (! rest.containsChar ('/'))
                continue;

            const auto folder = rest.upToFirstOccurrenceOf ("/", false, false);

            // Several names in one folder give a single submenu.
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

            // Only names at this level become items, with id i + 1 matching their index in
            // allPresets and shown without their folders.
            if (! rest.containsChar ('/'))
                menu.addItem (i + 1, rest, true, false);
        }
    }

    // The listed preset of the current name; of several (where the file
    // system tells "Hall.fxb" from "Hall.FXB") the one listed from the file
    // the bar last used, else the first. -1 when the name is not listed.
    int PresetPanel::findCurrentPreset() const
    {
        const auto name = presetManager.currentPresetName.toString();
        const int byFile = allPresetFiles.indexOf (currentPresetFile);
        return byFile >= 0 && allPresets[byFile] == name ? byFile : allPresets.indexOf (name);
    }

    void PresetPanel::selectCurrentPreset()
    {
        // A name that is not listed gives -1 and so id 0, which clears the selection and shows the
        // text for nothing selected.
        presetList.setSelectedId (findCurrentPreset() + 1, juce::dontSendNotification);
    }

    void PresetPanel::loadListedPreset (int index)
    {
        // The remembered file changes only when the load succeeds, so after a failure
        // findCurrentPreset still prefers the old one.
        if (presetManager.loadPresetFrom (allPresetFiles[index], allPresets[index]))
            currentPresetFile = allPresetFiles[index];
    }

    juce::String PresetPanel::getPresetNameForFile (const juce::File& file) const
    {
        const auto base = file.getFileNameWithoutExtension();
        const auto& folder = presetManager.presetFolder;
        const auto parent = file.getParentDirectory();

        // A file in a subfolder of the preset folder is named with its path below that folder,
        // joined by '/': a file Small in Rooms gives "Rooms/Small". A file directly in the folder,
        // or outside it, gives its base name alone.
        if (file.isAChildOf (folder) && ! parent.getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
            return parent.getRelativePathFrom (folder).replaceCharacter (juce::File::getSeparatorChar(), '/') + "/" + base;

        return base;
    }

    void PresetPanel::saveChosenFile (const juce::File& chosenFile)
    {
        // A cancelled chooser gives the default File, and nothing is saved.
        if (chosenFile == juce::File())
            return;

        const auto name = getPresetNameForFile (chosenFile);
        // Only the chosen file's name goes to the manager, which saves under the file it gives for
        // that name; that file is the one remembered.
        const auto file = presetManager.getPresetFile (name);

        if (presetManager.savePreset (name))
        {
            currentPresetFile = file;
        }
        else
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Preset not saved",
                                                    "The preset \"" + name + "\" could not be saved; nothing was written."
                                                        + (file == juce::File() ? juce::String() : "\n\n" + file.getFullPathName()),
                                                    "OK");
        }

        // Refreshed whether the save worked or not, so the list shows what is on disk.
        refreshPresetList();
    }

    void PresetPanel::stepPreset (int step)
    {
        // The step is taken in a fresh list, which the menu shows: the item
        // shown is the preset loaded, whatever came or went meanwhile, and
        // with every preset gone the list is empty.
        refreshPresetList();

        if (allPresets.isEmpty())
            return;

        // Steps wrap: -1 from the first preset goes to the last and 1 from the last goes to the
        // first. From an unlisted preset (-1), 1 reaches index 0 and -1 the last.
        int index = findCurrentPreset() + step;

        if (index < 0)
            index = allPresets.size() - 1;
        else if (index > allPresets.size() - 1)
            index = 0;

        loadListedPreset (index);

        // Selects the loaded preset; should the load have failed, the preset
        // the state still has.
        selectCurrentPreset();
    }

    void PresetPanel::buttonClicked (juce::Button* button)
    {
        if (button == &saveButton)
        {
            // Kept as a member, because an asynchronous chooser must outlive this call.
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
            // Only the preset the bar shows is deleted, through the file it
            // was listed from, whatever name the state holds (a restored
            // host state may hold another one).
            const int index = presetList.getSelectedId() - 1;

            // An empty selection gives -1 and deletes nothing.
            if (! juce::isPositiveAndBelow (index, allPresets.size()))
                return;

            const auto file = allPresetFiles[index];

            // The current name is cleared only when the deleted file carried it, so deleting a
            // preset not in use keeps the state's name.
            if (file.existsAsFile() && file.deleteFile() && presetManager.currentPresetName.toString() == allPresets[index])
            {
                presetManager.currentPresetName = juce::String();
                currentPresetFile = juce::File();
            }

            // Refreshed even when nothing was deleted, since the box may show a file that is
            // already gone.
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
            // Selecting the current preset again keeps the box off the folder item, so choosing
            // that item again still sends a change.
            selectCurrentPreset();
            showFolder (presetManager.presetFolder);
        }
        else if (id >= 1 && id <= allPresets.size())
        {
            // Ids outside the preset range load nothing.
            loadListedPreset (id - 1);
        }
    }
}
