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
            removeAll (StandaloneSettingsFile::damagedFile());
        }

        PluginProcessor processor;
    };

    const juce::Rectangle<int> designSize { 800, 210 };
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
        EXPECT_EQ (openEditor (processor), designSize);
    }
}

// The text check before the window-scale file is parsed: text the framework's
// reader reads as it should opens the editor at the stored size, anything
// else at the design size.
TEST_F (DamagedSettingsFiles, WindowScaleFileIsParsedOnlyAsCheckedText)
{
    const auto clean = propertiesText ("scaleFactor", "1.5");
    const auto stored = juce::Rectangle<int> (1200, 315);
    // Without the XML declaration, which the reader would look for past a
    // byte-order mark left in the text.
    const auto undeclared = clean.substr (clean.find ("<PROPERTIES>"));
    const auto nulAndMore = std::string (1, '\0') + "<more/>";

    const struct { const char* name; std::string bytes; juce::Rectangle<int> size; } rows[] = {
        { "a stray 0xa1 byte in a value", propertiesText ("scaleFactor", "1.5\xa1"), designSize },
        { "a NUL and more bytes after a clean file", clean + nulAndMore, designSize },
        { "a UTF-8 byte-order mark", "\xef\xbb\xbf" + undeclared, stored },
        { "UTF-16, little-endian, with its byte-order mark", utf16Bytes (clean, false), stored },
        { "UTF-16, big-endian, with its byte-order mark", utf16Bytes (clean, true), stored },
        { "UTF-16 with a NUL and more after a clean file", utf16Bytes (clean, false) + std::string (2, '\0') + utf16Bytes ("<more/>", false).substr (2), designSize },
        { "UTF-16 ending in half a character", utf16Bytes (clean, false) + "\n", designSize },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (writeBytes (windowScaleFile(), row.bytes));
        EXPECT_EQ (openEditor (processor), row.size);
    }
}

// A text editor may save the shell's file again as UTF-16 with a byte-order
// mark; the shell's own reader reads it, so the audio device, the state and
// the window's place stay.
TEST_F (DamagedSettingsFiles, StandaloneSettingsSavedAsUtf16KeepTheirDevice)
{
    const auto file = StandaloneSettingsFile::file();
    const auto deviceName = juce::String (juce::CharPointer_UTF8 ("Lautsprecher (B\xc3\xbcro) & Kopfh\xc3\xb6rer"));
    ASSERT_TRUE (saveStandaloneSettingsAsTheShellDoes (deviceName));
    const auto utf8 = readBytes (file);

    for (const auto bigEndian : { false, true })
    {
        SCOPED_TRACE (bigEndian ? "big-endian" : "little-endian");
        const auto bytes = utf16Bytes (utf8, bigEndian);
        ASSERT_TRUE (writeBytes (file, bytes));

        const auto settings = loadStandaloneSettings();
        EXPECT_EQ (outputDeviceName (settings), deviceName);
        EXPECT_EQ (settings["windowX"], "120");
        EXPECT_EQ (readBytes (file), bytes);
        EXPECT_FALSE (StandaloneSettingsFile::damagedFile().exists());
    }
}

// A refused file is never removed: it is put aside with its bytes, and the
// shell starts from its defaults. The next one put aside replaces it.
TEST_F (DamagedSettingsFiles, RefusedStandaloneSettingsAreKeptUnderANewName)
{
    const FrameworkAssertions::Tolerate damagedNames (xmlNameCheck);
    const auto file = StandaloneSettingsFile::file();
    const auto damagedFile = StandaloneSettingsFile::damagedFile();
    EXPECT_EQ (damagedFile.getFullPathName(), file.getFullPathName() + ".damaged");

    for (const auto& bytes : { propertiesText ("shouldMuteInput", loopingName),
                               propertiesText ("shouldMuteInput", "0") + std::string (1, '\0') + "<more/>" })
    {
        ASSERT_TRUE (writeBytes (file, bytes));
        EXPECT_EQ (loadStandaloneSettings().size(), 0);
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (readBytes (damagedFile), bytes);
    }
}

// When the file cannot be put aside (a folder holds the other name) it stays
// where it is with its bytes, nothing under the other name is touched, and
// the shell's reader still ends on it.
TEST_F (DamagedSettingsFiles, RefusedStandaloneSettingsThatCannotBeSetAsideStay)
{
    const FrameworkAssertions::Tolerate damagedNames (xmlNameCheck);
    const auto file = StandaloneSettingsFile::file();
    const auto keptBefore = StandaloneSettingsFile::damagedFile().getChildFile ("kept");
    ASSERT_TRUE (writeBytes (keptBefore, "kept"));

    const auto bytes = propertiesText ("shouldMuteInput", loopingName);
    ASSERT_TRUE (writeBytes (file, bytes));
    loadStandaloneSettings();

    EXPECT_EQ (readBytes (file), bytes);
    EXPECT_EQ (readBytes (keptBefore), "kept");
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
    EXPECT_EQ (openEditor (processor), designSize);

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
    EXPECT_EQ (openEditor (processor), designSize);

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
