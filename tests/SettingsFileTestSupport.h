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

    // The text as UTF-16 behind a byte-order mark, in either byte order, as a
    // text editor saves it.
    inline std::string utf16Bytes (const std::string& utf8, bool bigEndian)
    {
        std::string bytes;

        const auto append = [&] (juce::uint16 unit)
        {
            const auto high = (char) (unit >> 8), low = (char) (unit & 0xff);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        };

        append (0xfeff);

        const auto text = juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
        const auto units = text.toUTF16();

        for (auto* unit = reinterpret_cast<const juce::uint16*> (units.getAddress()); *unit != 0; ++unit)
            append (*unit);

        return bytes;
    }

    // A properties file as the framework writes one, with one value.
    inline std::string propertiesText (const std::string& key, const std::string& value)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"" + key
             + "\" val=\"" + value + "\"/>\n</PROPERTIES>\n";
    }

    // Writes the shell's settings file as the shell does when it quits, over
    // none: an audio device setup with the output device's name, input
    // muting, the plug-in's state and the window's place.
    inline bool saveStandaloneSettingsAsTheShellDoes (const juce::String& outputDeviceName)
    {
        juce::ApplicationProperties shell;
        shell.setStorageParameters (StandaloneSettingsFile::options());
        auto* settings = shell.getUserSettings();

        juce::XmlElement audioSetup ("DEVICESETUP");
        audioSetup.setAttribute ("deviceType", "ALSA");
        audioSetup.setAttribute ("audioOutputDeviceName", outputDeviceName);
        audioSetup.setAttribute ("audioDeviceRate", 48000.0);
        settings->setValue ("audioSetup", &audioSetup);
        settings->setValue ("shouldMuteInput", true);
        settings->setValue ("filterState", "VC2!PQAAADxzdGF0ZT48L3N0YXRlPg==");
        settings->setValue ("windowX", 120);
        settings->setValue ("windowY", 80);
        return settings->save();
    }

    // The output device named in the shell's settings, as its device manager
    // reads it.
    inline juce::String outputDeviceName (const juce::StringPairArray& settings)
    {
        const auto audioSetup = juce::parseXML (settings["audioSetup"]);
        return audioSetup != nullptr ? audioSetup->getStringAttribute ("audioOutputDeviceName") : juce::String();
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
            StandaloneSettingsFile::setAsideIfRefused();

            juce::ApplicationProperties shell;
            shell.setStorageParameters (StandaloneSettingsFile::options());

            if (auto* user = shell.getUserSettings())
                settings = user->getAllProperties();
        });

        return settings;
    }
}
