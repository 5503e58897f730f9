#include "PresetManager.h"

#include "FileIdentity.h"
#include "SharedIdentifiers.h"
#include "SmallFileReader.h"
#include "SpecialFolders.h"
#include "StateReplacement.h"

#include <algorithm>
#include <deque>
#include <set>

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

    // Writes the text beside the target under a short name of its own, then
    // puts it in the target's place. The framework's own temporary name, the
    // target's with "_temp" and eight digits added, does not fit the file
    // system where the target's name nearly fills it, and one left behind
    // by a crash would be listed as a preset.
    bool writeReplacing (const juce::XmlElement& xml, const juce::File& target)
    {
        const auto temporaryName = "preset-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".tmp";
        const juce::TemporaryFile temporary (target, target.getSiblingFile (temporaryName).getNonexistentSibling (false));

        {
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk())
                return false;

            xml.writeTo (out);
            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        return temporary.overwriteTargetFileWithTemporary();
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

        if (xml != nullptr && file.getParentDirectory().createDirectory().wasOk() && writeReplacing (*xml, file))
            return true;

        if (previousName.isVoid())
            valueTreeState.state.removeProperty (juce::Identifier (presetNamePropertyId), nullptr);
        else
            currentPresetName = previousName;

        return false;
    }

    bool PresetManager::loadPreset (const juce::String& presetName)
    {
        // A refused name gives the empty file, which is never read.
        return loadPresetFrom (getPresetFile (presetName), presetName);
    }

    bool PresetManager::loadPresetFrom (const juce::File& file, const juce::String& presetName)
    {
        juce::MemoryBlock bytes;

        if (presetName.isEmpty() || ! SmallFileReader::read (file, maxPresetFileBytes, bytes))
            return false;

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
            return false;

        const auto xml = juce::parseXML (juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + size)));

        if (xml == nullptr)
            return false;

        // Whatever the file's root element is called, the state stays a tree
        // of the state's own type, which the host state relies on.
        juce::ValueTree tree (valueTreeState.state.getType());
        tree.copyPropertiesAndChildrenFrom (stateTreeFromXml (*xml), nullptr);
        tree.setProperty (DEVICE_IP, deviceIpValue.getValue(), nullptr);

        if (deviceIpList.isValid())
            tree.appendChild (deviceIpList.createCopy(), nullptr);

        replaceStateKeepingUnnamedParameters (valueTreeState, tree);
        currentPresetName = presetName;
        return true;
    }

    std::vector<PresetManager::ListedPreset> PresetManager::listPresets() const
    {
        struct Folder
        {
            juce::File file;
            juce::String namePrefix;
            int depth;
            bool throughLink;
        };

        // Folders are entered level by level, those reached without a link
        // first; each one once, known by what its path leads to.
        std::deque<Folder> plainFolders { { presetFolder, {}, 0, false } }, linkedFolders;
        std::set<FileIdentity> entered;
        std::vector<ListedPreset> presets;
        int entriesLookedAt = 0;

        // The extension is matched without regard to case on every system,
        // also where the file system itself tells cases apart. A name is
        // made of the file names on the way, so a backslash in a Linux file
        // name stays part of the name and makes no folder level.
        const auto suffix = "." + presetExtension;

        while ((! plainFolders.empty() || ! linkedFolders.empty()) && entriesLookedAt < maxEntriesLookedAt)
        {
            auto& queue = plainFolders.empty() ? linkedFolders : plainFolders;
            const auto folder = queue.front();
            queue.pop_front();

            // A folder whose identity the system does not tell is entered
            // only when no link leads to it.
            const auto identity = FileIdentity::of (folder.file);

            if (identity.has_value() ? ! entered.insert (*identity).second : folder.throughLink)
                continue;

            for (const auto& entry : juce::RangedDirectoryIterator (folder.file, false, "*", juce::File::findFilesAndDirectories))
            {
                if (++entriesLookedAt > maxEntriesLookedAt)
                    break;

                const auto& file = entry.getFile();
                const auto name = folder.namePrefix + file.getFileName();

                if (entry.isDirectory())
                {
                    if (folder.depth < maxFolderDepth)
                    {
                        const bool throughLink = folder.throughLink || file.isSymbolicLink();
                        (throughLink ? linkedFolders : plainFolders).push_back ({ file, name + "/", folder.depth + 1, throughLink });
                    }
                }
                else if (name.endsWithIgnoreCase (suffix))
                {
                    presets.push_back ({ name.dropLastCharacters (suffix.length()), file });
                }
            }
        }

        std::sort (presets.begin(), presets.end(), [] (const ListedPreset& a, const ListedPreset& b)
        {
            const auto order = a.name.compareNatural (b.name);
            return order != 0 ? order < 0 : a.file.getFullPathName() < b.file.getFullPathName();
        });

        return presets;
    }

    juce::StringArray PresetManager::getAllPresets() const
    {
        juce::StringArray names;

        for (const auto& preset : listPresets())
            names.add (preset.name);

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
