#include <gtest/gtest.h>

#include "PresetPanel.h"
#include "TestHelpers.h"
#include "TimeLimit.h"

#include <filesystem>

namespace
{
    // One item of a drop-down menu, with what hangs below it.
    struct MenuEntry
    {
        juce::String text;
        int id = 0;
        bool separator = false;
        std::vector<MenuEntry> subMenu;
    };

    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            MenuEntry entry { item.text, item.itemID, item.isSeparator, {} };

            if (item.subMenu != nullptr)
                entry.subMenu = entriesOf (*item.subMenu);

            entries.push_back (std::move (entry));
        }

        return entries;
    }

    class PresetPanelTest : public ::testing::Test
    {
    protected:
        PresetPanelTest()
        {
            removeAll (companyDocumentsFolder());
            processor = std::make_unique<PluginProcessor>();
        }

        ~PresetPanelTest() override
        {
            closeBoxes();
            panel.reset();
            processor.reset();
            removeAll (companyDocumentsFolder());
        }

        // Saves a preset whose "mix" value tells it apart from the others.
        void savePreset (const juce::String& name, float mix)
        {
            setParameter (*processor, "mix", mix);
            processor->presetManager->savePreset (name);
        }

        void openPanel() { panel = std::make_unique<Gui::PresetPanel> (*processor->presetManager); }

        // The preset the bar shows: its item's text and the name behind it.
        juce::String shownPreset()
        {
            const int id = panel->presetList.getSelectedId();
            const auto name = id >= 1 && id <= panel->allPresets.size() ? panel->allPresets[id - 1] : juce::String();
            EXPECT_EQ (panel->presetList.getText(), name.fromLastOccurrenceOf ("/", false, false));
            return name;
        }

        // What a host's restore of a state named so does (an A/B compare, an undo).
        void restoreHostStateNamed (const juce::String& name)
        {
            const auto before = currentPreset();
            setCurrentPreset (name);
            juce::MemoryBlock blob;
            processor->getStateInformation (blob);
            setCurrentPreset (before);
            processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
            deliverPostedMessages();
        }

        static juce::File presetFileNamed (const juce::String& name)
        {
            // Built by hand: getChildFile would read a leading "~" as the home folder.
            return juce::File (presetFolder().getFullPathName() + juce::File::getSeparatorString() + name + ".fxb");
        }

        juce::String currentPreset() { return processor->presetManager->currentPresetName.toString(); }
        void setCurrentPreset (const juce::String& name) { processor->presetManager->currentPresetName = name; }

        void click (juce::Button& button)
        {
            button.triggerClick();
            deliverPostedMessages();
        }

        // Picks an item from the list, also the one already shown.
        void pick (int id)
        {
            panel->presetList.setSelectedId (0, juce::dontSendNotification);
            panel->presetList.setSelectedId (id, juce::sendNotificationSync);
        }

        // The titles of the message boxes up now.
        static juce::StringArray boxesShown()
        {
            deliverPostedMessages();
            juce::StringArray titles;
            auto& modal = *juce::ModalComponentManager::getInstance();

            for (int i = 0; i < modal.getNumModalComponents(); ++i)
                if (auto* box = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                    titles.add (box->getName());

            return titles;
        }

        static void closeBoxes()
        {
            auto& modal = *juce::ModalComponentManager::getInstance();

            for (int i = modal.getNumModalComponents(); --i >= 0;)
                if (auto* box = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                    box->exitModalState (0);

            deliverPostedMessages();
        }

        std::unique_ptr<PluginProcessor> processor;
        std::unique_ptr<Gui::PresetPanel> panel;
    };
}

TEST_F (PresetPanelTest, ListsEachFolderAsASubMenuWithUniqueIds)
{
    savePreset ("A/B/y", 0.1f);
    savePreset ("A/x", 0.2f);
    savePreset ("b", 0.3f);
    savePreset ("c", 0.4f);
    openPanel();

    ASSERT_EQ (panel->allPresets, juce::StringArray ({ "A/B/y", "A/x", "b", "c" }));

    const auto root = entriesOf (*panel->presetList.getRootMenu());
    ASSERT_EQ (root.size(), 5u);

    EXPECT_EQ (root[0].text, "A");
    ASSERT_EQ (root[0].subMenu.size(), 2u);
    EXPECT_EQ (root[0].subMenu[0].text, "B");
    ASSERT_EQ (root[0].subMenu[0].subMenu.size(), 1u);
    EXPECT_EQ (root[0].subMenu[0].subMenu[0].text, "y");
    EXPECT_EQ (root[0].subMenu[0].subMenu[0].id, 1);
    EXPECT_EQ (root[0].subMenu[1].text, "x");
    EXPECT_EQ (root[0].subMenu[1].id, 2);

    EXPECT_EQ (root[1].text, "b");
    EXPECT_EQ (root[1].id, 3);
    EXPECT_EQ (root[2].text, "c");
    EXPECT_EQ (root[2].id, 4);
    EXPECT_TRUE (root[3].separator);
    EXPECT_EQ (root[4].text, "Open Presets Folder...");
    EXPECT_EQ (root[4].id, 1000000);

    // The current preset ("c", saved last) is selected.
    EXPECT_EQ (panel->presetList.getSelectedId(), 4);

    // Picking an item loads its preset: the first, an inner one and the last.
    const std::tuple<int, const char*, float> picks[] { { 1, "A/B/y", 0.1f }, { 2, "A/x", 0.2f }, { 4, "c", 0.4f } };

    for (const auto& [id, name, mix] : picks)
    {
        setParameter (*processor, "mix", 0.9f);
        panel->presetList.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (currentPreset(), name);
        EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), mix) << name;
    }
}

TEST_F (PresetPanelTest, WithoutPresetsTheListHoldsOnlyTheFolderItemAndSteppingSelectsNothing)
{
    openPanel();

    const auto root = entriesOf (*panel->presetList.getRootMenu());
    ASSERT_EQ (root.size(), 1u);
    EXPECT_EQ (root[0].id, 1000000);

    click (panel->nextPresetButton);
    click (panel->previousPresetButton);
    EXPECT_EQ (panel->presetList.getSelectedId(), 0);
    EXPECT_EQ (panel->presetList.getTextWhenNothingSelected(), "No Preset Selected");
}

TEST_F (PresetPanelTest, StepsWrapAroundTheList)
{
    savePreset ("one", 0.1f);
    savePreset ("three", 0.3f);
    savePreset ("two", 0.2f);
    openPanel();

    struct Case { const char* current; bool next; const char* loaded; int selectedId; float mix; };
    const Case cases[] {
        { "two", true, "one", 1, 0.1f },        // the last preset's next is the first
        { "one", false, "two", 3, 0.2f },       // the first preset's previous is the last
        { "one", true, "three", 2, 0.3f },
        { "not listed", true, "one", 1, 0.1f }, // an unlisted name steps to the first...
        { "not listed", false, "two", 3, 0.2f },// ...or back to the last
        { "", true, "one", 1, 0.1f },
    };

    for (const auto& c : cases)
    {
        setCurrentPreset (c.current);
        click (c.next ? panel->nextPresetButton : panel->previousPresetButton);
        EXPECT_EQ (currentPreset(), c.loaded) << c.current << (c.next ? " >" : " <");
        EXPECT_EQ (panel->presetList.getSelectedId(), c.selectedId) << c.current;
        EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), c.mix) << c.current;
    }
}

TEST_F (PresetPanelTest, WithOnePresetBothStepsReloadIt)
{
    savePreset ("only", 0.6f);
    openPanel();

    for (auto* button : { &panel->nextPresetButton, &panel->previousPresetButton })
    {
        setParameter (*processor, "mix", 0.9f);
        click (*button);
        EXPECT_EQ (currentPreset(), "only");
        EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.6f);
        EXPECT_EQ (panel->presetList.getSelectedId(), 1);
    }
}

TEST_F (PresetPanelTest, DeleteRemovesTheCurrentPresetsFileAndKeepsItsFolder)
{
    savePreset ("Rooms/Hall", 0.5f);
    savePreset ("Plate", 0.4f);
    setCurrentPreset ("Rooms/Hall");
    openPanel();
    ASSERT_EQ (panel->presetList.getSelectedId(), 2);

    click (panel->deleteButton);

    EXPECT_FALSE (presetFolder().getChildFile ("Rooms/Hall.fxb").exists());
    EXPECT_TRUE (presetFolder().getChildFile ("Rooms").isDirectory());
    EXPECT_EQ (currentPreset(), "");
    EXPECT_EQ (panel->allPresets, juce::StringArray ("Plate"));
    EXPECT_EQ (panel->presetList.getSelectedId(), 0);

    // With no current preset, or one whose file is gone, nothing else goes.
    click (panel->deleteButton);
    setCurrentPreset ("Gone");
    click (panel->deleteButton);
    EXPECT_EQ (currentPreset(), "Gone");
    EXPECT_TRUE (presetFolder().getChildFile ("Plate.fxb").existsAsFile());
}

TEST_F (PresetPanelTest, NamesTheSavedPresetAfterTheChosenFilesPlace)
{
    openPanel();
    const auto outside = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Foo.fxb");

    EXPECT_EQ (panel->getPresetNameForFile (presetFolder().getChildFile ("Sub/My.preset.fxb")), "Sub/My.preset");
    EXPECT_EQ (panel->getPresetNameForFile (presetFolder().getChildFile ("A/B/Deep.fxb")), "A/B/Deep");
    EXPECT_EQ (panel->getPresetNameForFile (presetFolder().getChildFile ("Top.fxb")), "Top");
    EXPECT_EQ (panel->getPresetNameForFile (outside), "Foo");

    // What the save dialog does with its answer.
    setParameter (*processor, "mix", 0.7f);
    panel->saveChosenFile (presetFolder().getChildFile ("Sub/My.preset.fxb"));
    EXPECT_TRUE (presetFolder().getChildFile ("Sub/My.preset.fxb").existsAsFile());
    EXPECT_EQ (currentPreset(), "Sub/My.preset");
    EXPECT_EQ (panel->allPresets, juce::StringArray ("Sub/My.preset"));
    EXPECT_EQ (panel->presetList.getSelectedId(), 1);

    panel->saveChosenFile (outside);
    EXPECT_FALSE (outside.exists());
    EXPECT_TRUE (presetFolder().getChildFile ("Foo.fxb").existsAsFile());

    // A cancelled dialog changes nothing.
    panel->saveChosenFile (juce::File());
    EXPECT_EQ (currentPreset(), "Foo");
    EXPECT_EQ (panel->allPresets.size(), 2);
}

TEST_F (PresetPanelTest, OpenPresetsFolderShowsTheFolderAndLoadsNothing)
{
    savePreset ("Kept", 0.3f);
    openPanel();

    juce::Array<juce::File> shown;
    panel->showFolder = [&shown] (const juce::File& folder) { shown.add (folder); };
    setParameter (*processor, "mix", 0.8f);

    panel->presetList.setSelectedId (Gui::PresetPanel::openPresetsFolderId, juce::sendNotificationSync);

    ASSERT_EQ (shown.size(), 1);
    EXPECT_EQ (shown[0], presetFolder());
    EXPECT_EQ (panel->presetList.getSelectedId(), 1);
    EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.8f);
}

TEST_F (PresetPanelTest, LaysOutItsSlotsAtTheDesignSize)
{
    openPanel();
    panel->setSize (800, 32);

    EXPECT_EQ (panel->saveButton.getBounds(), juce::Rectangle<int> (8, 8, 150, 16));
    EXPECT_EQ (panel->previousPresetButton.getBounds(), juce::Rectangle<int> (166, 8, 71, 16));
    EXPECT_EQ (panel->presetList.getBounds(), juce::Rectangle<int> (245, 8, 308, 16));
    EXPECT_EQ (panel->nextPresetButton.getBounds(), juce::Rectangle<int> (561, 8, 71, 16));
    EXPECT_EQ (panel->deleteButton.getBounds(), juce::Rectangle<int> (640, 8, 152, 16));

    // A bar too small for its margins gives empty widgets, never negative ones.
    panel->setSize (6, 6);
    for (auto* child : panel->getChildren())
        EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0);
}

TEST_F (PresetPanelTest, OpeningTheListShowsPresetsSavedSinceItWasLastFilled)
{
    openPanel();
    savePreset ("Later", 0.5f);
    ASSERT_TRUE (panel->allPresets.isEmpty());

    panel->presetList.onBeforeShowPopup();
    EXPECT_EQ (panel->allPresets, juce::StringArray ("Later"));
    EXPECT_EQ (panel->presetList.getSelectedId(), 1);
}

// The host restores a state whose preset name differs from the one the bar
// shows: Delete removes the shown preset and nothing else, and with no preset
// shown it removes nothing.
TEST_F (PresetPanelTest, DeleteRemovesOnlyThePresetTheBarShows)
{
    savePreset ("Hall", 0.5f);
    savePreset ("Plate", 0.4f);
    openPanel();
    ASSERT_EQ (shownPreset(), "Plate");

    restoreHostStateNamed ("Hall");
    ASSERT_EQ (currentPreset(), "Hall");
    ASSERT_EQ (shownPreset(), "Plate");

    click (panel->deleteButton);

    EXPECT_FALSE (presetFileNamed ("Plate").exists());
    EXPECT_TRUE (presetFileNamed ("Hall").existsAsFile());
    EXPECT_EQ (currentPreset(), "Hall");
    EXPECT_EQ (shownPreset(), "Hall");

    // A bar that shows nothing while the state names a listed preset.
    panel->presetList.setSelectedId (0, juce::dontSendNotification);
    click (panel->deleteButton);
    EXPECT_TRUE (presetFileNamed ("Hall").existsAsFile());
    EXPECT_EQ (currentPreset(), "Hall");
}

// A preset that appears in the folder after the list was filled (saved by
// another instance) must not shift what a step shows against what it loads.
TEST_F (PresetPanelTest, StepShowsThePresetItLoadsWhenTheFolderChanged)
{
    savePreset ("b", 0.2f);
    savePreset ("c", 0.3f);
    savePreset ("d", 0.4f);
    setCurrentPreset ("b");
    openPanel();
    ASSERT_EQ (shownPreset(), "b");

    ASSERT_TRUE (presetFileNamed ("b").copyFileTo (presetFileNamed ("Aaa")));
    click (panel->nextPresetButton);

    EXPECT_EQ (currentPreset(), "c");
    EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.3f);
    EXPECT_EQ (shownPreset(), "c");

    click (panel->deleteButton);
    EXPECT_FALSE (presetFileNamed ("c").exists());
    EXPECT_TRUE (presetFileNamed ("d").existsAsFile());

    // And back: the preset that went is gone from the menu as well.
    presetFileNamed ("Aaa").deleteFile();
    setCurrentPreset ("d");
    click (panel->previousPresetButton);
    EXPECT_EQ (currentPreset(), "b");
    EXPECT_EQ (shownPreset(), "b");
    EXPECT_EQ (panel->allPresets, juce::StringArray ({ "b", "d" }));
}

// Names that are ordinary file names, though they look like the start of a
// path ("~" the home folder, on Linux "1:" a drive), save, load, step and
// delete like any other.
TEST_F (PresetPanelTest, NamesThatLookLikePathsAreOrdinaryPresets)
{
    juce::StringArray names { "~Dark Hall" };
   #if ! JUCE_WINDOWS
    names.add ("1:1 Plate");
   #endif

    savePreset ("Room", 0.1f);
    openPanel();

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        setParameter (*processor, "mix", 0.7f);
        panel->saveChosenFile (presetFileNamed (name));
        EXPECT_TRUE (presetFileNamed (name).existsAsFile());
        EXPECT_EQ (currentPreset(), name);
        EXPECT_EQ (shownPreset(), name);

        // Stepped onto from the one other preset.
        setCurrentPreset ("Room");
        setParameter (*processor, "mix", 0.1f);
        click (panel->nextPresetButton);
        EXPECT_EQ (currentPreset(), name);
        EXPECT_EQ (shownPreset(), name);
        EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.7f);

        click (panel->deleteButton);
        EXPECT_FALSE (presetFileNamed (name).exists());
        EXPECT_EQ (currentPreset(), "");
    }
}

// A save that writes nothing must not look like one.
TEST_F (PresetPanelTest, SaveThatWritesNothingLeavesThePreviousPresetShown)
{
    savePreset ("Room", 0.1f);
    openPanel();
    ASSERT_TRUE (presetFolder().getChildFile ("Blocked").replaceWithText ("in the way"));

    panel->saveChosenFile (presetFolder().getChildFile ("Blocked/Inner.fxb"));

    EXPECT_EQ (currentPreset(), "Room");
    EXPECT_EQ (shownPreset(), "Room");
}

// Every preset file removed by another program: a step lists the folder
// anew, so the bar shows no name whose file is gone.
TEST_F (PresetPanelTest, StepAfterEveryPresetFileWentEmptiesTheList)
{
    for (const bool next : { true, false })
    {
        SCOPED_TRACE (next ? ">" : "<");
        savePreset ("Rooms/Hall", 0.1f);
        savePreset ("Plate", 0.2f);
        openPanel();
        ASSERT_EQ (panel->allPresets.size(), 2);

        removeAll (presetFolder().getChildFile ("Rooms"));
        presetFileNamed ("Plate").deleteFile();
        click (next ? panel->nextPresetButton : panel->previousPresetButton);

        EXPECT_TRUE (panel->allPresets.isEmpty());
        const auto root = entriesOf (*panel->presetList.getRootMenu());
        ASSERT_EQ (root.size(), 1u);
        EXPECT_EQ (root[0].id, Gui::PresetPanel::openPresetsFolderId);
        EXPECT_EQ (panel->presetList.getSelectedId(), 0);
        EXPECT_EQ (panel->presetList.getText(), "");
    }
}

// Folder links that lead back into the preset folder would make the listing,
// which the bar does as the editor opens, go round for ever. Each preset is
// listed once; a link to a folder elsewhere is followed.
TEST_F (PresetPanelTest, FolderLinkLoopsListEachPresetOnceWithoutHanging)
{
    savePreset ("Hall", 0.1f);
    savePreset ("Rooms/Plate", 0.2f);

    const auto elsewhere = companyDocumentsFolder().getChildFile ("Shared");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (elsewhere.getChildFile ("Far.fxb").replaceWithText ("<state><PARAM id=\"mix\" value=\"0.3\"/></state>"));

    const auto link = [] (const juce::File& target, const juce::File& place)
    {
        std::error_code error;
        std::filesystem::create_directory_symlink (target.getFullPathName().toStdString(), place.getFullPathName().toStdString(), error);
        return ! error;
    };

    const bool linked = link (presetFolder(), presetFolder().getChildFile ("Loop"))
                        && link (presetFolder(), presetFolder().getChildFile ("Rooms/Back"))
                        && link (elsewhere, presetFolder().getChildFile ("Shared"))
                        && link (presetFolder(), elsewhere.getChildFile ("Presets"));

   #if JUCE_WINDOWS
    if (! linked)
        GTEST_SKIP() << "this system makes no folder links";
   #endif
    ASSERT_TRUE (linked);

    finishWithin (std::chrono::seconds (1), "listing a preset folder with link loops", [this] { openPanel(); });

    EXPECT_EQ (panel->allPresets, juce::StringArray ({ "Hall", "Rooms/Plate", "Shared/Far" }));

    // Stepped through from no preset, each loads.
    setCurrentPreset ("");
    const float mixes[] { 0.1f, 0.2f, 0.3f };

    for (const auto mix : mixes)
    {
        finishWithin (std::chrono::seconds (1), "stepping in a preset folder with link loops", [this] { click (panel->nextPresetButton); });
        EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), mix);
    }
}

// A listed preset loads, is stepped onto and is deleted through the file it
// was listed from, also where its name leads to another file: "Hall.FXB" is
// the preset "Hall" beside "Hall.fxb" where the file system tells cases
// apart, and a Linux file name may hold a backslash.
TEST_F (PresetPanelTest, EachListedPresetIsUsedThroughItsOwnFile)
{
    struct Row { const char* file; const char* name; float mix; };
    std::vector<Row> rows {
        { "Hall.FXB", "Hall", 0.2f },
       #if ! JUCE_WINDOWS
        { "Hall.fxb", "Hall", 0.1f },
        { "Halls\\Big.fxb", "Halls\\Big", 0.3f },
       #endif
        { "Plate.fxb", "Plate", 0.4f },
    };

    const auto fileOf = [] (const Row& row) { return juce::File (presetFolder().getFullPathName() + juce::File::getSeparatorString() + row.file); };
    const auto textOf = [] (const Row& row) { return "<state><PARAM id=\"mix\" value=\"" + juce::String (row.mix) + "\"/></state>"; };

    for (const auto& row : rows)
        ASSERT_TRUE (fileOf (row).replaceWithText (textOf (row)));

    openPanel();

    juce::StringArray names;
    for (const auto& row : rows)
        names.add (row.name);

    ASSERT_EQ (panel->allPresets, names);

    // Picked from the list.
    for (int id = 1; id <= static_cast<int> (rows.size()); ++id)
    {
        SCOPED_TRACE (rows[size_t (id - 1)].file);
        setParameter (*processor, "mix", 0.9f);
        pick (id);
        EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), rows[size_t (id - 1)].mix);
        EXPECT_EQ (currentPreset(), rows[size_t (id - 1)].name);
    }

    // Stepped onto, forwards from the last and backwards from the first.
    for (const bool next : { true, false })
    {
        pick (next ? static_cast<int> (rows.size()) : 1);

        for (size_t step = 0; step < rows.size(); ++step)
        {
            const auto expected = next ? step : rows.size() - 1 - step;
            SCOPED_TRACE (juce::String (next ? "> onto " : "< onto ") + rows[expected].file);
            setParameter (*processor, "mix", 0.9f);
            click (next ? panel->nextPresetButton : panel->previousPresetButton);
            EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), rows[expected].mix);
            EXPECT_EQ (panel->presetList.getSelectedId(), static_cast<int> (expected) + 1);
        }
    }

    // Deleted, the first listed each time: its own file goes, every other stays as it was.
    for (size_t deleted = 0; deleted < rows.size(); ++deleted)
    {
        SCOPED_TRACE (rows[deleted].file);
        pick (1);
        ASSERT_FLOAT_EQ (parameterValue (*processor, "mix"), rows[deleted].mix);
        click (panel->deleteButton);

        EXPECT_FALSE (fileOf (rows[deleted]).exists());

        for (size_t other = deleted + 1; other < rows.size(); ++other)
            EXPECT_EQ (fileOf (rows[other]).loadFileAsString(), textOf (rows[other])) << rows[other].file;
    }

    EXPECT_TRUE (panel->allPresets.isEmpty());
}

// The framework writes a file through a temporary one named after it with 13
// characters more, which does not fit where the preset's own name nearly
// fills what the file system allows. Such names save as the user saves; a
// name whose file does not fit says so and writes nothing.
TEST_F (PresetPanelTest, LongNamesSaveAndATooLongOneSaysItWasNotSaved)
{
    struct Row { int length; bool saves; };

   #if JUCE_WINDOWS
    // A whole path holds at most 259 characters: the longest name that fits.
    const int longestFitting = 259 - presetFolder().getFullPathName().length() - 1 - 4;
    const Row rows[] { { longestFitting, true }, { 256, false } };
   #else
    // A file name holds at most 255 bytes, the ".fxb" included.
    const Row rows[] { { 245, true }, { 251, true }, { 256, false } };
   #endif

    savePreset ("Room", 0.1f);
    openPanel();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.length);
        const auto name = juce::String::repeatedString ("x", row.length);
        const auto before = presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true);
        setCurrentPreset ("Room");
        setParameter (*processor, "mix", 0.6f);

        panel->saveChosenFile (presetFileNamed (name));

        const auto after = presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true);

        if (row.saves)
        {
            EXPECT_TRUE (presetFileNamed (name).existsAsFile());
            EXPECT_EQ (after.size(), before.size() + 1) << "only the preset's own file is new";
            EXPECT_EQ (currentPreset(), name);
            EXPECT_EQ (shownPreset(), name);
            EXPECT_TRUE (boxesShown().isEmpty());

            setParameter (*processor, "mix", 0.1f);
            pick (panel->allPresets.indexOf (name) + 1);
            EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.6f);
        }
        else
        {
            EXPECT_EQ (after, before) << "nothing is written";
            EXPECT_EQ (currentPreset(), "Room");
            EXPECT_EQ (boxesShown(), juce::StringArray ("Preset not saved"));
            closeBoxes();
        }
    }
}
