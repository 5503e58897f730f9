/*
 * Checks the records a processor shares with its parts. Settings holds the fixed product facts,
 * and their version must match the one the plugin wrappers report. A fresh GlobalData starts from
 * known defaults and points at the Settings it was given. Each PluginProcessor builds its own
 * Settings and GlobalData and wires its globalData and roundMeter to them.
 */
#include <gtest/gtest.h>

#include "GlobalData.h"
#include "PluginProcessor.h"
#include "Settings.h"

TEST (SharedRecords, SettingsNameAndVersionTheProduct)
{
    const Settings settings;
    EXPECT_EQ (settings.productName, "Kestrova");
    EXPECT_EQ (settings.getProductName(), settings.productName);
    // The parent folder name is expected to be empty.
    EXPECT_EQ (settings.getParentFolderName(), "");
    EXPECT_EQ (settings.version, "1.2.5");
    EXPECT_EQ (settings.deviceTypeId, 54);

    // The wrappers announce the same version.
    EXPECT_EQ (juce::String (JucePlugin_VersionString), juce::String (settings.version));
}

TEST (SharedRecords, GlobalDataStartsWithItsDefaults)
{
    Settings settings;
    const GlobalData data (&settings);

    EXPECT_EQ (data.settings, &settings);
    EXPECT_EQ (data.guiSize, 0.1f);
    EXPECT_EQ (data.knobResolution, 0.001f);
    EXPECT_EQ (data.fps, 30);
    EXPECT_TRUE (data.zeroPreset);
    EXPECT_FALSE (data.monoMode);
    EXPECT_FALSE (data.useFirstSubfolder);
    EXPECT_EQ (data.subfolderNumber, 0);
    EXPECT_TRUE (data.installationId.isEmpty());
}

TEST (SharedRecords, EachProcessorOwnsItsOwnRecords)
{
    PluginProcessor first, second;

    EXPECT_NE (first.settings.get(), second.settings.get());
    EXPECT_NE (first.globalData.get(), second.globalData.get());
    EXPECT_EQ (first.globalData->settings, first.settings.get());
    EXPECT_EQ (first.roundMeter->globalData, first.globalData.get());

    // Changing fps on the first processor's record must leave the second at its default of 30,
    // which would fail if both processors held one GlobalData.
    first.globalData->fps = 60;
    EXPECT_EQ (second.globalData->fps, 30);
}
