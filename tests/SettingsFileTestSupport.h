#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "PluginProcessor.h"
#include "StandaloneSettingsFile.h"
#include "TimeLimit.h"
#include "WrappedPluginEditor.h"

// The two settings files read through the framework's properties format, and
// the way the program reads each: the window-scale file when an editor opens,
// the standalone shell's file when the standalone program starts. Each read
// runs under a time limit.
namespace SettingsFileTestSupport
{
    constexpr std::chrono::seconds timeLimit { 10 };

    // The window-scale file that an editor reads its factor from.
    inline juce::File windowScaleFile()
    {
        return WindowScaleProperties::getCommonFile (WrappedPluginEditor::windowScaleFileOptions());
    }

    inline bool writeBytes (const juce::File& file, const std::string& bytes)
    {
        return file.getParentDirectory().createDirectory().wasOk()
            && (bytes.empty() ? file.replaceWithText ({}) : file.replaceWithData (bytes.data(), bytes.size()));
    }

    inline std::string readBytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }

    // A properties file as the framework writes one, with one value.
    inline std::string propertiesText (const std::string& key, const std::string& value)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"" + key
             + "\" val=\"" + value + "\"/>\n</PROPERTIES>\n";
    }

    // Opens the editor as a host does and closes it again; the size it opened at.
    inline juce::Rectangle<int> openEditor (PluginProcessor& processor)
    {
        juce::Rectangle<int> bounds;

        finishWithin (timeLimit, "opening the editor", [&]
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            bounds = editor->getLocalBounds();
        });

        return bounds;
    }

    // Reads the window-scale file as an editor does when it opens, without
    // the rest of the editor; the factor read.
    inline double readWindowScale()
    {
        double factor = 0.0;

        finishWithin (timeLimit, "reading the window-scale file", [&]
        {
            WindowScaleProperties properties;
            properties.setStorageParameters (WrappedPluginEditor::windowScaleFileOptions());

            if (auto* file = properties.getCommonSettings (true))
                factor = file->getDoubleValue ("scaleFactor", 1.0);
        });

        return factor;
    }

    // Loads the shell's settings as the standalone program does: its entry
    // point's check, then the shell's own properties. The settings read.
    inline juce::StringPairArray loadStandaloneSettings()
    {
        juce::StringPairArray settings;

        finishWithin (timeLimit, "loading the standalone settings", [&]
        {
            StandaloneSettingsFile::removeIfRefused();

            juce::ApplicationProperties shell;
            shell.setStorageParameters (StandaloneSettingsFile::options());

            if (auto* user = shell.getUserSettings())
                settings = user->getAllProperties();
        });

        return settings;
    }
}
