/*
 * Checks, on Windows only, that the processor writes its GUI settings below the roaming
 * application-data folder and its presets below Documents. Each expected folder is built from the
 * APPDATA or USERPROFILE environment variable rather than from the code under test. The fixture
 * clears both output folders before and after each test, so files from an earlier run can never
 * satisfy a check.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"

// Where a Windows user finds the effect's files: the GUI settings below the
// roaming application-data folder, the presets below Documents. The folders
// are told here by the user profile's environment, not by the code under
// test.
#if defined(_WIN32)

namespace
{
    juce::File folderFromEnvironment (const char* name)
    {
        const auto path = juce::SystemStats::getEnvironmentVariable (name, {});
        // An unset variable gives a default File, so the test's ASSERT_NE stops it there instead
        // of checking a relative path.
        return path.isEmpty() ? juce::File() : juce::File (path);
    }

    class WindowsUserFolders : public ::testing::Test
    {
    protected:
        WindowsUserFolders()
        {
            removeAll (appDataBaseFolder());
            removeAll (companyDocumentsFolder());
        }

        ~WindowsUserFolders() override
        {
            removeAll (appDataBaseFolder());
            removeAll (companyDocumentsFolder());
        }

        const juce::File roaming = folderFromEnvironment ("APPDATA");
        const juce::File profile = folderFromEnvironment ("USERPROFILE");
    };
}

TEST_F (WindowsUserFolders, GuiSettingsLandInTheRoamingApplicationDataFolder)
{
    ASSERT_NE (roaming, juce::File());
    // Confirms APPDATA really names the roaming folder before any file is looked for below it.
    EXPECT_TRUE (roaming.getFullPathName().endsWithIgnoreCase ("\\AppData\\Roaming")) << roaming.getFullPathName();

    PluginProcessor processor;
    processor.globalData->setGuiSize (0.5f);

    const auto folder = roaming.getChildFile ("Kestrova").getChildFile ("0");
    EXPECT_TRUE (folder.getChildFile ("Images").isDirectory());
    // The settings file uses Windows CRLF line endings, so the first line is matched together with
    // its "\r\n".
    EXPECT_TRUE (folder.getChildFile ("GuiSettings.txt").loadFileAsString().startsWith ("Size = 0.5;\r\n"));
}

TEST_F (WindowsUserFolders, PresetsLandInDocuments)
{
    ASSERT_NE (profile, juce::File());

    PluginProcessor processor;
    processor.presetManager->savePreset ("Rooms/Hall");

    const auto presets = profile.getChildFile ("Documents").getChildFile ("Orvandt Tonwerk")
                                .getChildFile ("Kestrova").getChildFile ("Presets");
    EXPECT_TRUE (presets.getChildFile ("Rooms").getChildFile ("Hall.fxb").existsAsFile());
    // The preset is listed under its subfolder path, so "Rooms/Hall" comes back exactly as it was
    // saved.
    EXPECT_EQ (processor.presetManager->getAllPresets(), juce::StringArray ("Rooms/Hall"));
}

#endif
