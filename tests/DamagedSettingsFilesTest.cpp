#include <gtest/gtest.h>

#include "FrameworkAssertions.h"
#include "SettingsFileTestSupport.h"
#include "SettingsFileText.h"
#include "TestHelpers.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using namespace SettingsFileTestSupport;

// Settings files that the framework's properties file would read forever, or
// block on, or read whole however large: the window-scale file when an editor
// opens, the standalone shell's file when the program starts. Each must give
// the defaults, promptly.

namespace
{
    // The state test's looping input: text that is not UTF-8, with an '&'
    // among stray bytes inside a quoted value.
    const std::string loopingName = "pre\xf1\x19\x0e" "e&\xbb\xa6\x95-delay";

    // The framework's XML reader accepts attribute names that its own element
    // class then asserts on; on a damaged document that check is expected.
    constexpr const char* xmlNameCheck = "juce_XmlElement.cpp";

    // A valid properties file with the value, padded with spaces to the size.
    std::string propertiesTextOfSize (const std::string& key, const std::string& value, size_t size)
    {
        auto text = propertiesText (key, value);
        text.resize (size, ' ');
        return text;
    }

    class DamagedSettingsFiles : public ::testing::Test
    {
    protected:
        DamagedSettingsFiles()  { removeFiles(); }
        ~DamagedSettingsFiles() override { removeFiles(); }

        static void removeFiles()
        {
            deliverPostedMessages();
            removeAll (windowScaleFile());
            removeAll (WindowScaleProperties::getUserFile (WrappedPluginEditor::windowScaleFileOptions()));
            removeAll (StandaloneSettingsFile::file());
        }

        PluginProcessor processor;
    };
}

// The framework's reader on its own, as every properties file, preset file and
// state blob reaches it: it ends, with or without a document.
TEST_F (DamagedSettingsFiles, XmlReaderEndsOnAnEntityAmongStrayBytes)
{
    const FrameworkAssertions::Tolerate damagedNames (xmlNameCheck);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("looping.xml");

    for (const auto& text : { "<state><PARAM id=\"" + loopingName + "\" value=\"120.0\"/><PARAM id=\"mix\" value=\"0.9\"/></state>",
                              propertiesText (loopingName, "1.5"),
                              propertiesText ("scaleFactor", loopingName) })
    {
        ASSERT_TRUE (writeBytes (file, text));
        finishWithin (timeLimit, "reading the looping input", [&] { juce::parseXML (file); });
        finishWithin (timeLimit, "reading the looping input's outer element", [&] { juce::parseXMLIfTagMatches (file, "PROPERTIES"); });
    }

    file.deleteFile();
}

// The same file with a clean key shows that the file is otherwise read.
TEST_F (DamagedSettingsFiles, WindowScaleFileWithTheLoopingInputOpensTheEditorAtDesignSize)
{
    const FrameworkAssertions::Tolerate damagedNames (xmlNameCheck);
    const auto clean = propertiesText ("scaleFactor", "1.5");
    ASSERT_TRUE (writeBytes (windowScaleFile(), clean));
    EXPECT_EQ (openEditor (processor), juce::Rectangle<int> (1200, 315));

    for (const auto& text : { propertiesText (loopingName, "1.5"),
                              clean.substr (0, clean.find ("</PROPERTIES>")) + "<VALUE name=\"" + loopingName + "\" val=\"2\"/></PROPERTIES>\n" })
    {
        ASSERT_TRUE (writeBytes (windowScaleFile(), text));
        EXPECT_EQ (openEditor (processor), juce::Rectangle<int> (800, 210));
    }
}

TEST_F (DamagedSettingsFiles, StandaloneSettingsWithTheLoopingInputLoadAsDefaults)
{
    const auto file = StandaloneSettingsFile::file();
    ASSERT_TRUE (writeBytes (file, propertiesText ("shouldMuteInput", "0")));
    EXPECT_EQ (loadStandaloneSettings()["shouldMuteInput"], "0");
    EXPECT_TRUE (file.existsAsFile());

    for (const auto& text : { propertiesText (loopingName, "0"), propertiesText ("shouldMuteInput", loopingName) })
    {
        ASSERT_TRUE (writeBytes (file, text));
        EXPECT_EQ (loadStandaloneSettings().size(), 0);
    }
}

// Settings files are a few kilobytes; a larger one is damaged and never read.
TEST_F (DamagedSettingsFiles, FilesOverTheSizeLimitAreNotRead)
{
    const auto limit = (size_t) SettingsFileText::maximumSize;

    ASSERT_TRUE (writeBytes (windowScaleFile(), propertiesTextOfSize ("scaleFactor", "1.5", limit)));
    EXPECT_EQ (openEditor (processor), juce::Rectangle<int> (1200, 315));
    ASSERT_TRUE (writeBytes (windowScaleFile(), propertiesTextOfSize ("scaleFactor", "1.5", limit + 1)));
    EXPECT_EQ (openEditor (processor), juce::Rectangle<int> (800, 210));

    const auto shellFile = StandaloneSettingsFile::file();
    ASSERT_TRUE (writeBytes (shellFile, propertiesTextOfSize ("shouldMuteInput", "0", limit)));
    EXPECT_EQ (loadStandaloneSettings()["shouldMuteInput"], "0");
    ASSERT_TRUE (writeBytes (shellFile, propertiesTextOfSize ("shouldMuteInput", "0", limit + 1)));
    EXPECT_EQ (loadStandaloneSettings().size(), 0);
}

#if ! JUCE_WINDOWS
// Opening a pipe for reading waits for a writer that never comes.
TEST_F (DamagedSettingsFiles, APipeInTheFilesPlaceBlocksNothing)
{
    ASSERT_TRUE (windowScaleFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (::mkfifo (windowScaleFile().getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (openEditor (processor), juce::Rectangle<int> (800, 210));

    const auto shellFile = StandaloneSettingsFile::file();
    ASSERT_TRUE (shellFile.getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (::mkfifo (shellFile.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (loadStandaloneSettings().size(), 0);
}
#endif

// The check before the standalone shell starts looks at the very file that the
// framework's shell reads.
TEST_F (DamagedSettingsFiles, StandaloneCheckLooksAtTheShellsOwnFile)
{
   #if JUCE_WINDOWS
    const auto shellFile = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                               .getChildFile ("Kestrova").getChildFile ("Kestrova.settings");
   #else
    const auto shellFile = juce::File ("~/.config/Kestrova.settings");
   #endif

    EXPECT_EQ (StandaloneSettingsFile::file(), shellFile);
}
