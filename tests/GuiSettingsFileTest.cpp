/*
 * Tests the store that writes and reads the GUI settings text file below the app data folder. The
 * fixture wipes that base folder before and after each test, then builds a Settings, a GlobalData
 * holding its address and a TextFileStore over both. Each test writes bytes by hand or calls
 * writeTextFile, loadGuiSettings or a setter, then checks the returned status, the record's fields
 * and the text left in the file. The tests expect a fresh record to use the subfolder "0". One
 * case runs under a process-wide locale with a comma decimal point and dot grouping, to show that
 * numbers in the file still read the same.
 */
#include <gtest/gtest.h>

#include "AppDataFolder.h"
#include "GlobalData.h"
#include "Settings.h"
#include "TestHelpers.h"
#include "TextFileStore.h"

#include <locale>

namespace
{
    class GuiSettingsFile : public ::testing::Test
    {
    protected:
        // Wiping on both sides means no file from an earlier test or run can change what a load
        // finds.
        void SetUp() override { removeAll (appDataBaseFolder()); }
        void TearDown() override { removeAll (appDataBaseFolder()); }

        static juce::File subfolder() { return appDataBaseFolder().getChildFile ("0"); }
        static juce::File settingsFile() { return subfolder().getChildFile ("GuiSettings.txt"); }

        static void writeSettingsFile (const std::string& bytes)
        {
            ASSERT_TRUE (subfolder().createDirectory().wasOk());
            // Writing no bytes would delete the file rather than empty it.
            ASSERT_TRUE (bytes.empty() ? settingsFile().create().wasOk()
                                       : settingsFile().replaceWithData (bytes.data(), bytes.size()));
        }

        static std::string readSettingsFile()
        {
            juce::MemoryBlock bytes;
            // The load result is not checked, so a caller simply compares the returned text with
            // what it expects.
            settingsFile().loadFileAsData (bytes);
            return bytes.toString().toStdString();
        }

        // Members are built in declaration order, so settings exists before globalData takes its
        // address, and both exist before store takes theirs.
        Settings settings;
        GlobalData globalData { &settings };
        TextFileStore store { &globalData, &settings };
    };

    // Number punctuation of a host that groups thousands with "." and writes
    // "," as the decimal point.
    struct DotGroupedNumbers : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        // "\3" groups digits in threes, so under this facet "60.000" could read as sixty thousand
        // and "2.7" as a grouped twenty-seven.
        std::string do_grouping() const override { return "\3"; }
    };

    // The text a default record writes. Its knob resolution of 0.001 appears as 0, because knob
    // resolution is written as a whole number.
    const std::string defaultFileText = "Size = 0.1;\r\nKnob Resolution = 0;\r\nFPS = 30;\r\nZeroPreset = 1;\r\nMonoMode = 0;\r\n";
}

TEST_F (GuiSettingsFile, WriteCreatesTheFoldersAndEndsEveryLineInCrLf)
{
    std::stringstream text;
    // Mixed endings: the bare LF must become CRLF, and the CRLF that is already there must not be
    // doubled.
    text << "a;\nb;\r\n";

    EXPECT_EQ (store.writeTextFile ("GuiSettings", text), TextFileStore::success);
    EXPECT_TRUE (subfolder().getChildFile ("Images").isDirectory());
    EXPECT_EQ (readSettingsFile(), "a;\r\nb;\r\n");
}

TEST_F (GuiSettingsFile, SubfolderFollowsTheRecord)
{
    // When useFirst is set, the folder is "1" whatever the number. Otherwise the number itself
    // names the folder, negative numbers included.
    const struct { bool useFirst; int number; const char* name; } rows[] = {
        { true, 12, "1" }, { false, 12, "12" }, { false, -3, "-3" },
    };

    for (const auto& row : rows)
    {
        globalData.useFirstSubfolder = row.useFirst;
        globalData.subfolderNumber = row.number;
        std::stringstream text;
        text << "x\n";

        EXPECT_EQ (store.writeTextFile ("Probe", text), TextFileStore::success);
        EXPECT_TRUE (appDataBaseFolder().getChildFile (row.name).getChildFile ("Probe.txt").existsAsFile()) << row.name;
        EXPECT_TRUE (appDataBaseFolder().getChildFile (row.name).getChildFile ("Images").isDirectory()) << row.name;
    }
}

TEST_F (GuiSettingsFile, PlainFileInPlaceOfTheSubfolderStopsReadAndWrite)
{
    ASSERT_TRUE (appDataBaseFolder().createDirectory().wasOk());
    // A plain file named "0" takes the place of the subfolder.
    ASSERT_TRUE (subfolder().replaceWithText ("in the way"));

    // createFolders still gives a non-empty result here, yet both store calls below report
    // folderNotCreated.
    EXPECT_TRUE (AppDataFolder ("", "Kestrova", "0").createFolders().isNotEmpty());

    std::stringstream text;
    text << "a;\n";
    EXPECT_EQ (store.writeTextFile ("GuiSettings", text), TextFileStore::folderNotCreated);
    EXPECT_EQ (store.loadGuiSettings(), TextFileStore::folderNotCreated);
    EXPECT_TRUE (subfolder().existsAsFile());
    // The failed load leaves the record at its default size, and the blocking file is left in
    // place.
    EXPECT_EQ (globalData.guiSize, 0.1f);
}

TEST_F (GuiSettingsFile, MissingFileCreatesFoldersButNoFile)
{
    // A missing file still gets its folders made, but load does not create the file itself.
    EXPECT_EQ (store.loadGuiSettings(), TextFileStore::fileMissing);
    EXPECT_TRUE (subfolder().getChildFile ("Images").isDirectory());
    EXPECT_FALSE (settingsFile().exists());
    EXPECT_EQ (globalData.guiSize, 0.1f);
}

TEST_F (GuiSettingsFile, EmptyFileOrFolderChangesNothing)
{
    // An empty file counts as success, and the load does not rewrite it. A directory in place of
    // the file below is treated the same way.
    writeSettingsFile ("");
    EXPECT_EQ (store.loadGuiSettings(), TextFileStore::success);
    EXPECT_EQ (readSettingsFile(), "");

    ASSERT_TRUE (settingsFile().deleteFile());
    ASSERT_TRUE (settingsFile().createDirectory().wasOk());
    EXPECT_EQ (store.loadGuiSettings(), TextFileStore::success);
    EXPECT_TRUE (settingsFile().isDirectory());

    EXPECT_EQ (globalData.guiSize, 0.1f);
    // The defaults survive both loads, including knob resolution 0.001, which the written defaults
    // would turn into 0.
    EXPECT_EQ (globalData.knobResolution, 0.001f);
    EXPECT_EQ (globalData.fps, 30);
    EXPECT_TRUE (globalData.zeroPreset);
}

TEST_F (GuiSettingsFile, SettersRewriteTheWholeFileAndSizeReadsBack)
{
    // One setter rewrites all five lines from the record's current values, not only its own line.
    globalData.setZeroPreset (true);
    EXPECT_EQ (readSettingsFile(), defaultFileText);

    // A second record starting at size 7 takes 0.1 from the file, which shows that size is read
    // back. The load then rewrites the file unchanged.
    GlobalData reloaded { &settings };
    reloaded.guiSize = 7.0f;
    EXPECT_EQ (TextFileStore (&reloaded, &settings).loadGuiSettings(), TextFileStore::success);
    EXPECT_EQ (reloaded.guiSize, 0.1f);
    EXPECT_EQ (readSettingsFile(), defaultFileText);
}

TEST_F (GuiSettingsFile, LoadReadsEntriesByPositionAndRewritesTheFile)
{
    // An empty fileAfterLoad means the file's contents are not checked for that row.
    const struct
    {
        const char* name;
        std::string text;
        float guiSize;
        float knobResolution;
        int fps;
        bool zeroPreset;
        std::string fileAfterLoad;
    } rows[] = {
        { "all five lines",
          "Size = 1.5;\r\nKnob Resolution = 3;\r\nFPS = 60;\r\nZeroPreset = 0;\r\nMonoMode = 1;\r\n",
          1.5f, 3.0f, 60, false,
          "Size = 1.5;\r\nKnob Resolution = 3;\r\nFPS = 30;\r\nZeroPreset = 0;\r\nMonoMode = 0;\r\n" },
        { "first two lines, LF only", "Size = 1.5;\nKnob Resolution = 3;\n",
          1.5f, 3.0f, 30, true,
          "Size = 1.5;\r\nKnob Resolution = 3;\r\nFPS = 30;\r\nZeroPreset = 1;\r\nMonoMode = 0;\r\n" },
        { "zero preset 00", "Size = 1;\nKnob Resolution = 0;\nFPS = 30;\nZeroPreset = 00;\n",
          1.0f, 0.0f, 30, true, {} },
        { "zero preset blank", "Size = 1;\nKnob Resolution = 0;\nFPS = 30;\nZeroPreset =  ;\n",
          1.0f, 0.0f, 30, true, {} },
        { "knob resolution 2.7", "Size = 1;\nKnob Resolution = 2.7;\nFPS = 45;\nZeroPreset = 0;\n",
          1.0f, 2.0f, 45, false, {} },
        { "lines in another order", "FPS = 60;\nZeroPreset = 0;\nSize = 1.5;\nKnob Resolution = 3;\n",
          60.0f, 0.0f, 1, true, {} },
        { "non-numeric size keeps the size", "Size = big;\nKnob Resolution = 4;\nFPS = 50;\nZeroPreset = 0;\n",
          0.1f, 4.0f, 50, false,
          "Size = 0.1;\r\nKnob Resolution = 4;\r\nFPS = 30;\r\nZeroPreset = 0;\r\nMonoMode = 0;\r\n" },
        { "size beyond float keeps the size", "Size = 1e60;\nKnob Resolution = 4;\nFPS = 50;\nZeroPreset = 0;\n",
          0.1f, 4.0f, 50, false, {} },
        { "huge knob resolution saturates", "Size = 2;\nKnob Resolution = 99999999999;\nFPS = 99999999999;\nZeroPreset = 0;\n",
          2.0f, 2147483648.0f, 2147483647, false,
          "Size = 2;\r\nKnob Resolution = 2147483647;\r\nFPS = 30;\r\nZeroPreset = 0;\r\nMonoMode = 0;\r\n" },
        { "no semicolon at all", "Size = 1.5",
          0.1f, 0.0f, 30, true, defaultFileText },
        { "cut starting past the end", "Size = 1.5;Knob;=",
          1.5f, 0.0f, 30, true, {} },
    };

    // Every row starts from an empty folder and a fresh record, so no row sees another row's file
    // or values.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        removeAll (appDataBaseFolder());
        writeSettingsFile (row.text);

        GlobalData record { &settings };
        EXPECT_EQ (TextFileStore (&record, &settings).loadGuiSettings(), TextFileStore::success);
        EXPECT_EQ (record.guiSize, row.guiSize);
        EXPECT_EQ (record.knobResolution, row.knobResolution);
        EXPECT_EQ (record.fps, row.fps);
        EXPECT_EQ (record.zeroPreset, row.zeroPreset);
        // Mono mode stays off after every load, even when the file says "MonoMode = 1", and the
        // rewrite puts back 0. FPS is read, but it is rewritten as 30.
        EXPECT_FALSE (record.monoMode);

        if (! row.fileAfterLoad.empty())
            EXPECT_EQ (readSettingsFile(), row.fileAfterLoad);
    }
}

TEST_F (GuiSettingsFile, ProcessorConstructsOverAnUnreadableFile)
{
    // The size overflows, the knob resolution is not a number, and the text ends with "=" and no
    // semicolon. Building the processor still succeeds: the size stays 0.1 and the file is
    // rewritten with the defaults.
    writeSettingsFile ("Size = 1e999;\nKnob Resolution = x;\n=");

    PluginProcessor processor;

    EXPECT_EQ (processor.globalData->guiSize, 0.1f);
    EXPECT_EQ (readSettingsFile(), defaultFileText);
}

TEST_F (GuiSettingsFile, WholeNumbersReadTheSameUnderAHostLocaleThatGroupsWithDots)
{
    // The rows above show that entries go by position. For example, in "lines in another order",
    // "FPS = 60" sits in first place and sets the size to 60, and "Size = 1.5" in third place sets
    // fps to 1. Here "2.7" must give 2 and "60.000" must give 60, not 2.7 with a comma point or
    // sixty thousand.
    writeSettingsFile ("Size = 1.5;\nKnob Resolution = 2.7;\nFPS = 60.000;\nZeroPreset = 0;\n");

    // The host has set its own locale for the whole process before it loads
    // the effect.
    const auto hostLocale = std::locale (std::locale::classic(), new DotGroupedNumbers);
    // The previous global locale comes back when the test body ends, so later tests do not run
    // under the host's locale.
    const juce::ScopeGuard restoreLocale { [previous = std::locale::global (hostLocale)] { std::locale::global (previous); } };

    PluginProcessor processor;

    EXPECT_EQ (processor.globalData->knobResolution, 2.0f);
    EXPECT_EQ (processor.globalData->fps, 60);
    EXPECT_EQ (processor.globalData->guiSize, 1.5f);
    EXPECT_FALSE (processor.globalData->zeroPreset);
}
