#include "PresetManager.h"

#include "SharedIdentifiers.h"
#include "SpecialFolders.h"
#include "StateReplacement.h"

namespace
{
    // True for a folder level of dots and blanks with at least two dots, such
    // as "..", "..." or ".. ": some file systems resolve these to a parent.
    bool isParentReference (const juce::String& level)
    {
        return level.containsOnly (". ") && level.retainCharacters (".").length() >= 2;
    }

    bool leadsOutsideFolder (const juce::String& presetName)
    {
        if (presetName.startsWithChar ('/') || presetName.startsWithChar ('\\') || presetName.startsWithChar ('~'))
            return true;

        if (presetName.length() > 1 && presetName[1] == ':')
            return true;

        juce::StringArray levels;
        levels.addTokens (presetName, "/\\", {});

        for (const auto& level : levels)
            if (isParentReference (level))
                return true;

        return false;
    }
}

namespace Service
{
    PresetManager::PresetManager (juce::AudioProcessorValueTreeState& valueTreeStateToUse,
                                  const juce::String& companyName,
                                  const juce::String& productName)
        : valueTreeState (valueTreeStateToUse),
          presetFolder (SpecialFolders::getDocumentsFolder()
                            .getChildFile (companyName)
                            .getChildFile (productName)
                            .getChildFile ("Presets")),
          presetExtension ("fxb"),
          presetNamePropertyId ("presetName")
    {
        if (! presetFolder.exists())
            presetFolder.createDirectory();

        valueTreeState.state.addListener (this);
        bindTo (valueTreeState.state);
        deviceIpList = valueTreeState.state.getOrCreateChildWithName (DEVICE_IP_LIST, nullptr);
    }

    PresetManager::~PresetManager()
    {
        valueTreeState.state.removeListener (this);
    }

    void PresetManager::bindTo (juce::ValueTree& state)
    {
        currentPresetName.referTo (state.getPropertyAsValue (juce::Identifier (presetNamePropertyId), nullptr));
        deviceIpValue.referTo (state.getPropertyAsValue (DEVICE_IP, nullptr));
    }

    void PresetManager::savePreset (const juce::String& presetName)
    {
        const auto file = getPresetFile (presetName);

        if (presetName.isEmpty() || file == juce::File())
            return;

        currentPresetName = presetName;

        auto copy = valueTreeState.copyState();
        copy.removeChild (copy.getChildWithName (DEVICE_IP_LIST), nullptr);
        copy.removeProperty (DEVICE_IP, nullptr);

        const auto xml = copy.createXml();

        if (xml != nullptr && file.getParentDirectory().createDirectory().wasOk())
            xml->writeTo (file);
    }

    void PresetManager::loadPreset (const juce::String& presetName)
    {
        // A refused name gives the empty file, which never exists.
        const auto file = getPresetFile (presetName);

        if (presetName.isEmpty() || ! file.existsAsFile())
            return;

        // The framework's XML reader can loop forever on text that is not
        // valid UTF-8: such a file changes nothing.
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes)
            || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
            return;

        juce::XmlDocument document (file);
        const auto xml = document.getDocumentElement();

        if (xml == nullptr)
            return;

        auto tree = stateTreeFromXml (*xml);
        tree.setProperty (DEVICE_IP, deviceIpValue.getValue(), nullptr);

        if (deviceIpList.isValid())
            tree.appendChild (deviceIpList.createCopy(), nullptr);

        replaceStateKeepingUnnamedParameters (valueTreeState, tree);
        currentPresetName = presetName;
    }

    juce::StringArray PresetManager::getAllPresets() const
    {
        // The extension is matched without regard to case on every system,
        // also where the file system itself tells cases apart.
        const auto pattern = "*." + presetExtension;
        juce::StringArray names;

        for (const auto& file : presetFolder.findChildFiles (juce::File::findFiles, true))
            if (file.getFileName().matchesWildcard (pattern, true))
                names.add (file.getRelativePathFrom (presetFolder)
                               .replaceCharacter ('\\', '/')
                               .dropLastCharacters (presetExtension.length() + 1));

        names.sortNatural();
        return names;
    }

    juce::File PresetManager::getPresetFile (const juce::String& presetName) const
    {
        if (leadsOutsideFolder (presetName))
            return {};

        const auto file = presetFolder.getChildFile (presetName + "." + presetExtension);
        return file.isAChildOf (presetFolder) ? file : juce::File();
    }

    void PresetManager::valueTreeRedirected (juce::ValueTree& tree)
    {
        bindTo (tree);
    }
}
