#include "PresetManager.h"

#include "SharedIdentifiers.h"
#include "SmallFileReader.h"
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

    // Presets are a few kilobytes; a larger file is not read at all.
    constexpr std::size_t maxPresetFileBytes = 1 << 20;

    bool leadsOutsideFolder (const juce::String& presetName)
    {
        if (presetName.startsWithChar ('/') || presetName.startsWithChar ('\\'))
            return true;

       #if JUCE_WINDOWS
        // A drive ("C:"), which is also no part of a Windows file name.
        if (presetName.length() > 1 && presetName[1] == ':')
            return true;
       #endif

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

    bool PresetManager::savePreset (const juce::String& presetName)
    {
        const auto file = getPresetFile (presetName);

        if (presetName.isEmpty() || file == juce::File())
            return false;

        // The file carries the name it is saved under; when it cannot be
        // written the name the state had before comes back.
        const auto previousName = currentPresetName.getValue();
        currentPresetName = presetName;

        auto copy = valueTreeState.copyState();
        copy.removeChild (copy.getChildWithName (DEVICE_IP_LIST), nullptr);
        copy.removeProperty (DEVICE_IP, nullptr);

        const auto xml = copy.createXml();

        if (xml != nullptr && file.getParentDirectory().createDirectory().wasOk() && xml->writeTo (file))
            return true;

        if (previousName.isVoid())
            valueTreeState.state.removeProperty (juce::Identifier (presetNamePropertyId), nullptr);
        else
            currentPresetName = previousName;

        return false;
    }

    void PresetManager::loadPreset (const juce::String& presetName)
    {
        // A refused name gives the empty file, which is never read.
        const auto file = getPresetFile (presetName);
        juce::MemoryBlock bytes;

        if (presetName.isEmpty() || ! SmallFileReader::read (file, maxPresetFileBytes, bytes))
            return;

        // The framework's XML reader can loop forever on text that is not
        // valid UTF-8: such a file changes nothing. The bytes parsed are the
        // ones checked, read once, as UTF-8 after an optional byte-order mark.
        auto* text = static_cast<const char*> (bytes.getData());
        auto size = static_cast<int> (bytes.getSize());

        if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
        {
            text += 3;
            size -= 3;
        }

        if (! juce::CharPointer_UTF8::isValidString (text, size))
            return;

        const auto xml = juce::parseXML (juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + size)));

        if (xml == nullptr)
            return;

        // Whatever the file's root element is called, the state stays a tree
        // of the state's own type, which the host state relies on.
        juce::ValueTree tree (valueTreeState.state.getType());
        tree.copyPropertiesAndChildrenFrom (stateTreeFromXml (*xml), nullptr);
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

        // Appended to the folder's path as it stands: getChildFile would take
        // a leading "~" (or on Windows "X:") for the start of a path of its own.
        const auto file = juce::File (juce::File::addTrailingSeparator (presetFolder.getFullPathName())
                                      + presetName + "." + presetExtension);
        return file.isAChildOf (presetFolder) ? file : juce::File();
    }

    void PresetManager::valueTreeRedirected (juce::ValueTree& tree)
    {
        bindTo (tree);
    }
}
