#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "WrappedPluginEditor.h"

#include <cstdlib>

namespace
{
    juce::File commonScaleFile() { return WindowScaleProperties::getCommonFile (WrappedPluginEditor::windowScaleFileOptions()); }
    juce::File userScaleFile()   { return WindowScaleProperties::getUserFile (WrappedPluginEditor::windowScaleFileOptions()); }

    // The stored factor as the framework's XML properties file holds it.
    void storeFactorText (const juce::File& file, const juce::String& value)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                           "  <VALUE name=\"scaleFactor\" val=\"" + value + "\"/>\n</PROPERTIES>\n"));
    }

    double storedFactor (const juce::File& file)
    {
        const auto xml = juce::parseXML (file);
        if (xml == nullptr)
            return -1.0;

        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == "scaleFactor")
                return value->getDoubleAttribute ("val");

        return -1.0;
    }

    class WrappedEditor : public ::testing::Test
    {
    protected:
        WrappedEditor()
        {
            removeAll (commonScaleFile());
            removeAll (userScaleFile());
            processor = std::make_unique<PluginProcessor>();
        }

        ~WrappedEditor() override
        {
            editor.reset();
            processor.reset();
            deliverPostedMessages();
            removeAll (commonScaleFile());
            removeAll (userScaleFile());
        }

        WrappedPluginEditor& open()
        {
            editor.reset();
            editor.reset (dynamic_cast<WrappedPluginEditor*> (processor->createEditor()));
            return *editor;
        }

        void close() { editor.reset(); }

        std::unique_ptr<PluginProcessor> processor;
        std::unique_ptr<WrappedPluginEditor> editor;
    };
}

TEST_F (WrappedEditor, IsTheEditorTheProcessorHandsOut)
{
    std::unique_ptr<juce::AudioProcessorEditor> created (processor->createEditor());
    ASSERT_NE (dynamic_cast<WrappedPluginEditor*> (created.get()), nullptr);
    EXPECT_TRUE (created->isResizable());
    ASSERT_NE (created->getConstrainer(), nullptr);
    EXPECT_DOUBLE_EQ (created->getConstrainer()->getFixedAspectRatio(), 800.0 / 210.0);
}

TEST_F (WrappedEditor, WithoutAStoredFactorOpensAtDesignSizeAndStoresOne)
{
    auto& window = open();
    EXPECT_EQ (window.getWidth(), 800);
    EXPECT_EQ (window.getHeight(), 210);
    close();

    EXPECT_EQ (storedFactor (commonScaleFile()), 1.0);
}

TEST_F (WrappedEditor, OpensAtTheStoredFactor)
{
    struct Case { const char* stored; int width, height; };

    for (const auto& c : { Case { "1.5", 1200, 315 }, Case { "1.25", 1000, 262 }, Case { "0.25", 200, 52 }, Case { "8", 6400, 1680 } })
    {
        storeFactorText (commonScaleFile(), c.stored);
        auto& window = open();
        EXPECT_EQ (window.getWidth(), c.width) << c.stored;
        EXPECT_EQ (window.getHeight(), c.height) << c.stored;
        close();
    }
}

// A damaged or hand-edited file must not open a window of no size or an
// enormous one.
TEST_F (WrappedEditor, ADamagedFactorOpensAtDesignSize)
{
    for (const auto* stored : { "0", "-1.5", "nan", "inf", "1e9", "0.2", "8.5", "abc", "" })
    {
        storeFactorText (commonScaleFile(), stored);
        auto& window = open();
        EXPECT_EQ (window.getWidth(), 800) << '"' << stored << '"';
        EXPECT_EQ (window.getHeight(), 210) << '"' << stored << '"';
        close();
        EXPECT_EQ (storedFactor (commonScaleFile()), 1.0) << '"' << stored << '"';
    }
}

TEST_F (WrappedEditor, ResizingScalesBothPanelsAndStoresTheWidthsFactor)
{
    auto& window = open();
    window.setSize (1000, 400);

    const auto scaled = juce::AffineTransform::scale (1.25f);
    EXPECT_EQ (window.presetPanel.getTransform(), scaled);
    EXPECT_EQ (window.pluginEditor.getTransform(), scaled);
    EXPECT_EQ (window.presetPanel.getBounds(), juce::Rectangle<int> (0, 0, 800, 32));
    EXPECT_EQ (window.pluginEditor.getBounds(), juce::Rectangle<int> (0, 32, 800, 178));

    // In the window's pixels: the bar 1000 x 40, the panel 1000 x 222.5 below it.
    EXPECT_EQ (window.presetPanel.getBoundsInParent(), juce::Rectangle<int> (0, 0, 1000, 40));
    EXPECT_EQ (window.getLocalArea (&window.pluginEditor, window.pluginEditor.getLocalBounds().toFloat()),
               juce::Rectangle<float> (0.0f, 40.0f, 1000.0f, 222.5f));

    close();
    EXPECT_DOUBLE_EQ (storedFactor (commonScaleFile()), 1.25);

    // The factor follows the last width seen.
    open().setSize (1200, 10);
    close();
    EXPECT_DOUBLE_EQ (storedFactor (commonScaleFile()), 1.5);
    EXPECT_EQ (open().getWidth(), 1200);
}

// Whatever size a host gives the window, the panels keep a usable scale and
// the stored factor is one the next opening accepts, so the window reopens at
// the nearest size within the limits instead of falling back to 800 x 210.
TEST_F (WrappedEditor, OutOfRangeHostSizesKeepAnAcceptedFactor)
{
    struct Case { int width, height, reopenedWidth, reopenedHeight; };

    for (const auto& c : { Case { 0, 0, 200, 52 }, Case { 100, 26, 200, 52 }, Case { 10000, 2625, 6400, 1680 } })
    {
        auto& window = open();
        window.setSize (c.width, c.height);

        const auto scale = window.presetPanel.getTransform();
        EXPECT_FALSE (scale.isSingularity()) << c.width;
        EXPECT_EQ (scale, window.pluginEditor.getTransform()) << c.width;
        EXPECT_GE (scale.getScaleFactor(), 0.25f) << c.width;
        EXPECT_LE (scale.getScaleFactor(), 8.0f) << c.width;
        close();

        const auto stored = storedFactor (commonScaleFile());
        EXPECT_GE (stored, 0.25) << c.width;
        EXPECT_LE (stored, 8.0) << c.width;

        auto& reopened = open();
        EXPECT_EQ (reopened.getWidth(), c.reopenedWidth) << c.width;
        EXPECT_EQ (reopened.getHeight(), c.reopenedHeight) << c.width;
        close();
    }
}

// A host or the resizer corner asks the constrainer: it holds the window
// between the sizes of the smallest and the largest accepted factor, at the
// fixed aspect ratio.
TEST_F (WrappedEditor, ConstrainerKeepsTheWindowWithinTheAcceptedFactors)
{
    struct Case { juce::Rectangle<int> asked; int minimumWidth, maximumWidth; };

    for (const auto& c : { Case { { 0, 0 }, 200, 200 }, Case { { 100, 26 }, 200, 200 }, Case { { 10000, 2625 }, 6400, 6400 },
                           Case { { 100, 2625 }, 200, 6400 }, Case { { 10000, 0 }, 200, 6400 } })
    {
        auto& window = open();
        auto* constrainer = window.getConstrainer();
        ASSERT_NE (constrainer, nullptr);

        // As a host's native window edge or the corner resizer drags it.
        constrainer->setBoundsForComponent (&window, c.asked, false, false, true, true);

        const auto width = window.getWidth();
        EXPECT_GE (width, c.minimumWidth) << c.asked.toString();
        EXPECT_LE (width, c.maximumWidth) << c.asked.toString();
        EXPECT_NEAR ((double) width / window.getHeight(), 800.0 / 210.0, 0.05) << c.asked.toString();
        close();

        const auto stored = storedFactor (commonScaleFile());
        EXPECT_GE (stored, 0.25) << c.asked.toString();
        EXPECT_LE (stored, 8.0) << c.asked.toString();
        EXPECT_EQ (open().getWidth(), width) << c.asked.toString();
        close();
    }
}

// The factor is stored in single precision: a window must reopen as wide as
// it closed, not a pixel narrower each time.
TEST_F (WrappedEditor, ReopensAtTheWidthItClosedWith)
{
    for (const int width : { 999, 1517, 333 })
    {
        open().setSize (width, width * 210 / 800);
        close();

        for (int opening = 0; opening < 2; ++opening)
        {
            EXPECT_EQ (open().getWidth(), width) << "opening " << opening;
            close();
        }
    }
}

// Where the common file cannot be written, the user's own file holds the
// factor; the common file never lands outside the system folder we name.
TEST_F (WrappedEditor, UsesTheUsersFileWhenTheCommonOneCannotBeWritten)
{
    const auto common = commonScaleFile();
   #if ! JUCE_WINDOWS // there the tests run only inside a throw-away Wine prefix
    ASSERT_TRUE (common.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
   #endif

    // A folder in the common file's place: nothing can be saved there.
    ASSERT_TRUE (common.createDirectory().wasOk());

    open().setSize (1200, 315);
    close();

    EXPECT_DOUBLE_EQ (storedFactor (userScaleFile()), 1.5);
    EXPECT_EQ (open().getWidth(), 1200);
    close();
    EXPECT_TRUE (common.isDirectory());
}

// The standalone shell keeps its own settings in a file named after the
// product; the window scale must never share it.
TEST_F (WrappedEditor, KeepsItsFileApartFromTheStandaloneSettings)
{
    juce::PropertiesFile::Options shell;
    shell.applicationName = "Kestrova";
    shell.filenameSuffix = ".settings";
    shell.folderName = "~/.config";
    const auto shellFile = shell.getDefaultFile();

    EXPECT_NE (shellFile, userScaleFile());
    EXPECT_NE (shellFile, commonScaleFile());
    EXPECT_EQ (userScaleFile().getFileName(), "WindowScale.settings");
    EXPECT_EQ (userScaleFile().getParentDirectory().getFileName(), "Kestrova");
}
