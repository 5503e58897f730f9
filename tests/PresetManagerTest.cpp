/*
 * Tests the preset manager that each processor owns: where its folder goes and how it saves,
 * lists, loads and names presets, and which names, files and sizes it refuses. The fixture removes
 * the company documents folder before making the processor and again after dropping it. So every
 * test starts with only the folder the manager's constructor has just made. Helpers write files by
 * relative path, fill the live state's device data and count device lists. With them, tests check
 * that files never carry device data and that a load leaves exactly one device list in the live
 * state.
 */
#include <gtest/gtest.h>

#include "SharedIdentifiers.h"
#include "TestHelpers.h"
#include "TimeLimit.h"
#include "TimeLimitedRun.h"

#include <filesystem>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    // Each test starts without a company folder and with a fresh processor,
    // whose preset manager makes the preset folder.
    class PresetManagerTest : public ::testing::Test
    {
    protected:
        // The folder is removed before the processor is built, since the preset manager makes its
        // folder while it is constructed.
        PresetManagerTest()
        {
            removeAll (companyDocumentsFolder());
            processor = std::make_unique<PluginProcessor>();
        }

        // The processor goes first, so nothing it owns writes into the folder after the folder is
        // removed.
        ~PresetManagerTest() override
        {
            processor.reset();
            removeAll (companyDocumentsFolder());
        }

        Service::PresetManager& presets() { return *processor->presetManager; }
        juce::ValueTree state() { return processor->valueTreeState.state; }

        // Creates missing parent folders so nested paths such as "Rooms/Small/Deep.Fxb" can be
        // written; a failed ASSERT here ends only this helper, not the calling test.
        static void writePresetFile (const juce::String& relativePath, const juce::String& text)
        {
            const auto file = presetFolder().getChildFile (relativePath);
            ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (file.replaceWithText (text));
        }

        // Fills the live state's device data, which presets must leave alone.
        void setDeviceData()
        {
            // Both a property on the state and a child of the manager's device list count as
            // device data.
            state().setProperty (DEVICE_IP, "10.0.0.7", nullptr);
            presets().deviceIpList.appendChild (juce::ValueTree ("DEVICE").setProperty ("ip", "10.0.0.7", nullptr), nullptr);
        }

        // Counts DEVICE_IP_LIST children of the live state; after any load exactly one must
        // remain.
        int countDeviceIpLists() { return static_cast<int> (std::count_if (state().begin(), state().end(),
                                                                           [] (const juce::ValueTree& child) { return child.hasType (DEVICE_IP_LIST); })); }

        std::unique_ptr<PluginProcessor> processor;
    };

    // The exact bytes of a preset saved from default values: an XML header, CRLF line ends, the
    // presetName attribute and one PARAM per parameter sorted by id, with no device data.
    const juce::String freshPresetText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<state presetName=\"Rooms/Big Hall\">\r\n"
        "  <PARAM id=\"bypass\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"decay\" value=\"0.3300000131130219\"/>\r\n"
        "  <PARAM id=\"density\" value=\"0.5\"/>\r\n"
        "  <PARAM id=\"input\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"mix\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"output\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"pre-delay\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"size\" value=\"0.8330000638961792\"/>\r\n"
        "</state>\r\n";
}

TEST_F (PresetManagerTest, ConstructorMakesThePresetFolderAndTheDeviceList)
{
    EXPECT_TRUE (presetFolder().isDirectory());
    EXPECT_EQ (presets().presetFolder, presetFolder());
    EXPECT_TRUE (presets().deviceIpList.isValid());
    // The device list must be the state's last child and the very tree the manager holds.
    EXPECT_EQ (state().getChild (state().getNumChildren() - 1), presets().deviceIpList);
}

TEST_F (PresetManagerTest, SavedFileHoldsTheTreeWithoutDeviceData)
{
    setDeviceData();
    // A "/" in the name becomes a subfolder and ".fxb" is added, so "Rooms/Big Hall" is stored as
    // Rooms/Big Hall.fxb.
    presets().savePreset ("Rooms/Big Hall");

    const auto file = presetFolder().getChildFile ("Rooms").getChildFile ("Big Hall.fxb");
    EXPECT_EQ (presets().getPresetFile ("Rooms/Big Hall"), file);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), freshPresetText);
    EXPECT_EQ (presets().getAllPresets(), juce::StringArray ("Rooms/Big Hall"));

    // The live state keeps its device data and carries the name.
    EXPECT_EQ (state()[DEVICE_IP].toString(), "10.0.0.7");
    EXPECT_EQ (presets().deviceIpList.getNumChildren(), 1);
    EXPECT_EQ (presets().currentPresetName.toString(), "Rooms/Big Hall");
}

TEST_F (PresetManagerTest, SavingUnderAnExistingNameReplacesTheFile)
{
    // The second save overwrites the first: the file shows the new mix and the listing still holds
    // one name.
    presets().savePreset ("Hall");
    setParameter (*processor, "mix", 0.25f);
    presets().savePreset ("Hall");

    EXPECT_TRUE (presetFolder().getChildFile ("Hall.fxb").loadFileAsString().contains ("<PARAM id=\"mix\" value=\"0.25\"/>"));
    EXPECT_EQ (presets().getAllPresets().size(), 1);
}

TEST_F (PresetManagerTest, ListsAtAnyDepthInNaturalOrder)
{
    // Extensions match in any case ("X.FXB", "Deep.Fxb") and a leading dot is kept, while
    // "notes.txt" and "Hall.fxb.bak" are no presets; the folder named Y.fxb made below is none
    // either.
    for (const auto* path : { "Preset 10.fxb", "preset 2.fxb", "Preset 1.fxb", "X.FXB", "Rooms/Small/Deep.Fxb",
                              "Rooms/Hall.fxb", ".Hidden.fxb", "notes.txt", "Hall.fxb.bak" })
        writePresetFile (path, "<state/>");

    ASSERT_TRUE (presetFolder().getChildFile ("Y.fxb").createDirectory().wasOk());

    // Listed names drop ".fxb" and join folders with "/"; natural order puts "Preset 1", "preset
    // 2", "Preset 10" by number, whatever their case.
    const juce::StringArray expected { ".Hidden", "Preset 1", "preset 2", "Preset 10", "Rooms/Hall", "Rooms/Small/Deep", "X" };
    EXPECT_EQ (presets().getAllPresets(), expected);
}

// A listing looks at a bounded number of folder levels.
TEST_F (PresetManagerTest, ListingStopsAtItsDepthBound)
{
    // Writes P.fxb at each depth from 0 to maxDepth + 1; only the deepest lies past the bound.
    // With a bound of 2, "P", "d/P" and "d/d/P" would be listed and "d/d/d/P" not.
    constexpr int maxDepth = Service::PresetManager::maxFolderDepth;
    juce::String folder;
    juce::StringArray expected;

    for (int depth = 0; depth <= maxDepth + 1; ++depth)
    {
        writePresetFile (folder + "P.fxb", "<state/>");

        if (depth <= maxDepth)
            expected.add (folder + "P");

        folder += "d/";
    }

    // Sorted the way the listing sorts, so only the set of names can differ.
    expected.sortNatural();
    EXPECT_EQ (presets().getAllPresets(), expected);
}

#if ! JUCE_WINDOWS
// A folder link may lead anywhere, to the root of the file system too: the
// listing stops after a bounded number of names, having listed the preset
// folder's own presets first.
TEST_F (PresetManagerTest, LinkToTheFileSystemRootListsWithinTheBound)
{
    writePresetFile ("Hall.fxb", "<state/>");
    writePresetFile ("Rooms/Plate.fxb", "<state/>");
    // Creates a link named Everything inside the preset folder that leads to "/"; the false keeps
    // an existing file from being replaced.
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (presetFolder().getChildFile ("Everything"), false));

    juce::StringArray listed;
    // The listing must return within 20 seconds even though the link opens the whole file system.
    finishWithin (std::chrono::seconds (20), "listing through a link to the root folder", [&] { listed = presets().getAllPresets(); });

    // Only the folder's own presets are checked; whatever else the bound lets through is left
    // unchecked.
    EXPECT_TRUE (listed.contains ("Hall"));
    EXPECT_TRUE (listed.contains ("Rooms/Plate"));
}
#endif

TEST_F (PresetManagerTest, LoadTakesTheFileAndKeepsTheLiveDeviceData)
{
    setDeviceData();
    setParameter (*processor, "mix", 0.25f);
    setParameter (*processor, "pre-delay", 120.0f);
    presets().savePreset ("Rooms/Big Hall");

    // The values are changed after saving, so a load has to restore them visibly.
    setParameter (*processor, "mix", 0.75f);
    setParameter (*processor, "pre-delay", 10.0f);

    // Two loads in a row must give the same result; in particular the second must not add another
    // device list.
    for (int load = 0; load < 2; ++load)
    {
        presets().loadPreset ("Rooms/Big Hall");

        EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.25f);
        EXPECT_FLOAT_EQ (parameterValue (*processor, "pre-delay"), 120.0f);
        EXPECT_EQ (state()[DEVICE_IP].toString(), "10.0.0.7");
        EXPECT_EQ (countDeviceIpLists(), 1);
        // The live device list keeps its contents through the load.
        EXPECT_TRUE (state().getChildWithName (DEVICE_IP_LIST).isEquivalentTo (presets().deviceIpList));
        EXPECT_EQ (state()["presetName"].toString(), "Rooms/Big Hall");
    }
}

TEST_F (PresetManagerTest, LoadedNameIsTheFileNameNotTheStoredOne)
{
    // The stored presetName "Other" is ignored; the name always comes from the file's own name.
    writePresetFile ("Hall.fxb", "<state presetName=\"Other\"><PARAM id=\"mix\" value=\"0.5\"/></state>");

    presets().loadPreset ("Hall");

    EXPECT_EQ (presets().currentPresetName.toString(), "Hall");
    EXPECT_EQ (state()["presetName"].toString(), "Hall");
    EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.5f);
}

// Files written by other editors may begin with a UTF-8 byte-order mark.
TEST_F (PresetManagerTest, ByteOrderMarkIsSkipped)
{
    const std::string text = "\xef\xbb\xbf<state><PARAM id=\"mix\" value=\"0.5\"/></state>";
    // Written as raw bytes at the path getPresetFile gives, so the mark stays in the file
    // unchanged.
    ASSERT_TRUE (presets().getPresetFile ("Marked").replaceWithData (text.data(), text.size()));

    presets().loadPreset ("Marked");
    EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.5f);
}

TEST_F (PresetManagerTest, UnusableFilesChangeNothing)
{
    setParameter (*processor, "mix", 0.25f);
    presets().currentPresetName = "Before";
    // A folder named like a preset file, which load must not treat as one.
    presetFolder().getChildFile ("Folder.fxb").createDirectory();

    writePresetFile ("Empty.fxb", "");
    writePresetFile ("Text.fxb", "not xml at all");
    writePresetFile ("Cut.fxb", "<state><PARAM id=\"mix\" value=\"0.5\">");

    // A whole-state copy taken after setup, so each failed load is checked against every property
    // and child, not just mix.
    const auto before = processor->valueTreeState.copyState();

    // An empty file, plain text, cut-off XML, a folder, a missing file and an empty name must each
    // leave the state as it was.
    for (const auto* name : { "Empty", "Text", "Cut", "Folder", "Missing", "" })
    {
        presets().loadPreset (name);
        EXPECT_TRUE (processor->valueTreeState.copyState().isEquivalentTo (before)) << name;
    }

    EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.25f);
    EXPECT_EQ (presets().currentPresetName.toString(), "Before");
}

TEST_F (PresetManagerTest, UnusualFilesLoadAsFarAsTheyGo)
{
    // Each row starts from mix 0.25 and pre-delay 100. A missing PARAM keeps the live value,
    // out-of-range values clamp (7 to 1.0, −50 to 0), "loud" gives 0 and a PARAM without a value
    // gives mix 1.0. A root other than "state" still loads its PARAMs into a tree of type "state".
    const struct
    {
        const char* name;
        const char* text;
        const char* stateType;
        float mix;
        float preDelay;
    } rows[] = {
        { "lacks mix", "<state><PARAM id=\"pre-delay\" value=\"40\"/></state>", "state", 0.25f, 40.0f },
        { "out of range", "<state><PARAM id=\"mix\" value=\"7\"/><PARAM id=\"pre-delay\" value=\"-50\"/></state>", "state", 1.0f, 0.0f },
        { "not a number", "<state><PARAM id=\"mix\" value=\"loud\"/></state>", "state", 0.0f, 100.0f },
        { "no value", "<state><PARAM id=\"mix\"/></state>", "state", 1.0f, 100.0f },
        { "another root", "<Preset><PARAM id=\"mix\" value=\"0.5\"/></Preset>", "state", 0.5f, 100.0f },
    };

    // Set once before the loop, so the device property has to survive every one of the loads.
    state().setProperty (DEVICE_IP, "10.0.0.7", nullptr);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        setParameter (*processor, "mix", 0.25f);
        setParameter (*processor, "pre-delay", 100.0f);
        writePresetFile ("Odd.fxb", row.text);

        presets().loadPreset ("Odd");

        EXPECT_EQ (state().getType().toString(), row.stateType);
        EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), row.mix);
        EXPECT_FLOAT_EQ (parameterValue (*processor, "pre-delay"), row.preDelay);
        // Input appears in no file and keeps its default 1.0 each time.
        EXPECT_FLOAT_EQ (parameterValue (*processor, "input"), 1.0f);
        EXPECT_EQ (state()[DEVICE_IP].toString(), "10.0.0.7");
        EXPECT_EQ (countDeviceIpLists(), 1);
        EXPECT_EQ (presets().currentPresetName.toString(), "Odd");
    }
}

TEST_F (PresetManagerTest, EmptyNameDoesNothing)
{
    presets().currentPresetName = "Before";
    presets().savePreset ("");
    presets().loadPreset ("");

    EXPECT_EQ (presets().currentPresetName.toString(), "Before");
    EXPECT_TRUE (presets().getAllPresets().isEmpty());
    // The preset folder must have no child at all, neither file nor folder.
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PresetManagerTest, NamesLeadingOutsideThePresetFolderAreRefused)
{
    // A valid preset beside the preset folder that a crafted name could reach.
    const auto outside = presetFolder().getParentDirectory().getChildFile ("Escape.fxb");
    // A usable preset placed one level above the preset folder, whose text must still be unchanged
    // at the end.
    ASSERT_TRUE (outside.replaceWithText ("<state><PARAM id=\"mix\" value=\"0.5\"/></state>"));
    setParameter (*processor, "mix", 0.25f);
    presets().currentPresetName = "Before";

    // Names that climb out with ".." or backslashes, absolute paths and, on Windows, drive-letter
    // paths, along with "..." and "Rooms/. ./Escape".
    for (const auto* name : { "../Escape", "Rooms/../../Escape", "..\\Escape", "Rooms/..", "...", "Rooms/. ./Escape",
                              "/tmp/Escape", "\\Escape",
                             #if JUCE_WINDOWS
                              "C:Escape", "C:\\Escape",
                             #endif
                            })
    {
        SCOPED_TRACE (name);
        // A refused name yields a default-constructed juce::File, and that file must not exist.
        EXPECT_EQ (presets().getPresetFile (name), juce::File());
        EXPECT_FALSE (presets().getPresetFile (name).exists());

        presets().loadPreset (name);
        EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.25f);

        // savePreset reports the refusal by returning false and leaves the current name as it was.
        EXPECT_FALSE (presets().savePreset (name));
        EXPECT_EQ (presets().currentPresetName.toString(), "Before");
    }

    EXPECT_EQ (outside.loadFileAsString(), "<state><PARAM id=\"mix\" value=\"0.5\"/></state>");
    // The company folder holds exactly one file, Escape.fxb, so no refused save wrote anything
    // anywhere.
    EXPECT_EQ (companyDocumentsFolder().findChildFiles (juce::File::findFiles, true).size(), 1);

    // Folder levels that stay inside keep working.
    presets().savePreset ("Rooms/Big Hall");
    EXPECT_TRUE (presets().getPresetFile ("Rooms/Big Hall").existsAsFile());
}

// Presets are kilobytes: a file past a mebibyte is refused before any of it
// is read, also where its size does not fit an int. The files are sparse, so
// nothing of their length is really written.
TEST_F (PresetManagerTest, OversizedFilesAreRefusedUnread)
{
    // One byte past a mebibyte, then sizes just beyond 2^31 and 2^32. Cut to 32 bits, the last
    // becomes 64 bytes and the middle one a negative int; those values must not let the file
    // through.
    const std::uintmax_t sizes[] = { (1u << 20) + 1, (std::uintmax_t (1) << 31) + 64, (std::uintmax_t (1) << 32) + 64 };

    for (const auto size : sizes)
    {
        SCOPED_TRACE (std::to_string (size));
        setParameter (*processor, "mix", 0.25f);
        writePresetFile ("Huge.fxb", "<state><PARAM id=\"mix\" value=\"0.5\"/></state>");
        // The file starts with valid XML before it is extended, so a reader that ignored the size
        // limit would load mix 0.5.
        std::filesystem::resize_file (presetFolder().getChildFile ("Huge.fxb").getFullPathName().toStdString(), size);

        presets().loadPreset ("Huge");
        EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.25f);
        EXPECT_NE (presets().currentPresetName.toString(), "Huge");
    }

    presetFolder().getChildFile ("Huge.fxb").deleteFile();

    // A mebibyte itself is still taken.
    writePresetFile ("Large.fxb", "<state><PARAM id=\"mix\" value=\"0.5\"/></state>");
    // Exactly 1 << 20 bytes is still accepted, so the limit is inclusive.
    std::filesystem::resize_file (presetFolder().getChildFile ("Large.fxb").getFullPathName().toStdString(), 1u << 20);
    presets().loadPreset ("Large");
    EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.5f);
}

#if ! JUCE_WINDOWS
// Opening a named pipe for reading waits for a writer, for ever if none comes.
TEST_F (PresetManagerTest, NamedPipeIsNotRead)
{
    const auto pipe = presetFolder().getChildFile ("Pipe.fxb").getFullPathName();
    ASSERT_EQ (::mkfifo (pipe.toRawUTF8(), 0600), 0);
    setParameter (*processor, "mix", 0.25f);

    // The load runs on its own thread so that an open blocked on the pipe cannot hang the test.
    TimeLimitedRun load ([this] { presets().loadPreset ("Pipe"); });
    const bool finished = load.finishesWithin (std::chrono::seconds (5));

    // Releases a waiting reader: a writer comes and goes, the reader sees the
    // end; as often as the reader opens the pipe again.
    for (int release = 0; ! finished && release < 100 && ! load.finishesWithin (std::chrono::milliseconds (50)); ++release)
    {
        // A non-blocking open for writing succeeds only while a reader waits; closing it gives
        // that reader end of file, letting a stuck load finish within up to 100 rounds of 50 ms.
        const int writer = ::open (pipe.toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close (writer);
    }

    // Only a load that returned within the first five seconds, without any writer's help, passes.
    EXPECT_TRUE (finished) << "loading a named pipe waited for a writer";
    EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.25f);
    // A fresh processor has no preset name, and the pipe load must not give it one.
    EXPECT_EQ (presets().currentPresetName.toString(), "");
}
#endif

// A leading "~" names the home folder, and on Linux "1:" a drive, only where
// text is read as a path; as preset names they are ordinary file names inside
// the preset folder, which save, list, load and delete like any other.
TEST_F (PresetManagerTest, NamesTheSystemAllowsAreOrdinaryPresets)
{
    // Names starting with "~" or holding a drive-like colon; those with a colon are tried only off
    // Windows.
    const juce::String names[] = {
        "~Dark Hall", "~", "~/Escape", "Rooms/~Small",
       #if ! JUCE_WINDOWS
        "1:1 Plate", "C:Escape",
       #endif
    };

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    juce::StringArray expected;
    float mix = 0.1f;

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto file = presets().getPresetFile (name);
        // The file is the preset folder, a separator, the name with "/" turned into the separator,
        // and ".fxb"; "~" and "C:" are never expanded.
        EXPECT_EQ (file.getFullPathName(), presetFolder().getFullPathName() + juce::File::getSeparatorString()
                                               + name.replaceCharacter ('/', juce::File::getSeparatorChar()) + ".fxb");

        // Each name is saved with its own mix (0.1, 0.2, …), so the loads below can tell which
        // file was read.
        setParameter (*processor, "mix", mix);
        EXPECT_TRUE (presets().savePreset (name));
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (presets().currentPresetName.toString(), name);
        expected.add (name);
        mix += 0.1f;
    }

    expected.sortNatural();
    EXPECT_EQ (presets().getAllPresets(), expected);
    // Nothing reached the home folder through a "~" name.
    EXPECT_FALSE (home.getChildFile ("Escape.fxb").exists());
    EXPECT_FALSE (home.getChildFile ("Dark Hall.fxb").exists());

    // Restarts at 0.1 to walk the same sequence of mix values as the saves.
    mix = 0.1f;

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        setParameter (*processor, "mix", 0.95f);
        presets().loadPreset (name);
        EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), mix);
        EXPECT_EQ (presets().currentPresetName.toString(), name);
        mix += 0.1f;
    }
}

// A file that cannot be written is no saved preset: the name the state had
// stays, and the caller hears of it.
TEST_F (PresetManagerTest, SaveThatWritesNothingKeepsThePreviousName)
{
    // A plain file where the preset's folder would go.
    ASSERT_TRUE (presetFolder().getChildFile ("Blocked").replaceWithText ("in the way"));
    // The preset's parent folder would have to be "Blocked", which is a plain file.
    juce::StringArray blocked { "Blocked/Inner" };

   #if ! JUCE_WINDOWS
    // A folder, not empty, where the preset's file would go. (Wine's file
    // replacement takes a folder's place too, so this is left to Linux.)
    ASSERT_TRUE (presetFolder().getChildFile ("Taken.fxb/Kept.txt").create().wasOk());
    // Taken.fxb is a folder with a file in it, standing where the preset file would go.
    blocked.add ("Taken");
   #endif

    for (const auto& name : blocked)
    {
        SCOPED_TRACE (name);
        presets().currentPresetName = "Before";
        // Save returns false and the previous name stays in place.
        EXPECT_FALSE (presets().savePreset (name));
        EXPECT_EQ (presets().currentPresetName.toString(), "Before");
    }

    // The file in the way keeps its text after the failed save.
    EXPECT_EQ (presetFolder().getChildFile ("Blocked").loadFileAsString(), "in the way");

    // A state that had no name is left without one.
    state().removeProperty ("presetName", nullptr);
    // A failed save must not add a presetName property to a state that had none.
    EXPECT_FALSE (presets().savePreset ("Blocked/Inner"));
    EXPECT_FALSE (state().hasProperty ("presetName"));
}

// Runs without the fixture: a plain file stands where the company folder goes, so no preset folder
// can exist.
TEST (PresetFolder, PlainFileInPlaceOfTheCompanyFolder)
{
    removeAll (companyDocumentsFolder());
    ASSERT_TRUE (companyDocumentsFolder().replaceWithText ("in the way"));

    {
        PluginProcessor processor;
        auto& presets = *processor.presetManager;
        setParameter (processor, "mix", 0.25f);

        EXPECT_TRUE (presets.getAllPresets().isEmpty());
        // Saving fails and the name stays empty.
        EXPECT_FALSE (presets.savePreset ("Hall"));
        EXPECT_EQ (presets.currentPresetName.toString(), "");
        // The load finds nothing and must leave mix at 0.25.
        presets.loadPreset ("Hall");

        EXPECT_FALSE (presets.getPresetFile ("Hall").exists());
        EXPECT_FLOAT_EQ (parameterValue (processor, "mix"), 0.25f);
    }

    // The blocking file outlives the processor unchanged and is removed by hand, since no fixture
    // does it.
    EXPECT_EQ (companyDocumentsFolder().loadFileAsString(), "in the way");
    removeAll (companyDocumentsFolder());
}
