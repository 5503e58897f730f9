/*
 * Keeps a juce::PropertySet in step with one XML file: the constructor loads it once, each change
 * marks the set as needing a write and starts or performs that write, and the destructor writes
 * whatever is still pending. needsWriting is the state shared by propertyChanged, the timer and
 * save; save clears it only after the file was written, so a failed write is tried again on the
 * next save. save and saveIfNeeded hold the set's lock while they read it.
 */
#include "CheckedPropertiesFile.h"

#include "SettingsFileText.h"

namespace
{
    constexpr const char* fileTag = "PROPERTIES";
    constexpr const char* valueTag = "VALUE";
    constexpr const char* nameAttribute = "name";
    constexpr const char* valueAttribute = "val";
}

CheckedPropertiesFile::CheckedPropertiesFile (const juce::File& fileToUse, const juce::PropertiesFile::Options& optionsToUse)
    : juce::PropertySet (optionsToUse.ignoreCaseOfKeyNames),
      file (fileToUse),
      options (optionsToUse)
{
    // load puts values straight into the underlying StringPairArray rather than through setValue,
    // so reading the file does not call propertyChanged or mark the set as changed.
    load();
}

CheckedPropertiesFile::~CheckedPropertiesFile()
{
    // The timer is stopped first, so no further callback comes while the last pending change is
    // written.
    stopTimer();
    saveIfNeeded();
}

void CheckedPropertiesFile::load()
{
    juce::String text;

    // A missing, refused or unreadable file leaves the set empty, as does text whose root tag is
    // not PROPERTIES.
    if (SettingsFileText::read (file, text) != SettingsFileText::Outcome::read)
        return;

    const auto document = juce::parseXMLIfTagMatches (text, fileTag);

    if (document == nullptr)
        return;

    for (auto* element : document->getChildWithTagNameIterator (valueTag))
    {
        const auto name = element->getStringAttribute (nameAttribute);

        // An element without a name is skipped. A value held as a child element is turned back
        // into single-line XML text without a header, which save parses into a child element
        // again.
        if (name.isNotEmpty())
            getAllProperties().set (name, element->getFirstChildElement() != nullptr
                                              ? element->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                              : element->getStringAttribute (valueAttribute));
    }
}

bool CheckedPropertiesFile::saveIfNeeded()
{
    const juce::ScopedLock lock (getLock());
    return ! needsWriting || save();
}

bool CheckedPropertiesFile::save()
{
    const juce::ScopedLock lock (getLock());
    stopTimer();

    // These refusals leave needsWriting set, so a later save tries again.
    if (options.doNotSave
        || file == juce::File()
        || file.isDirectory()
        || ! file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement document (fileTag);
    const auto& properties = getAllProperties();

    for (int i = 0; i < properties.size(); ++i)
    {
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, properties.getAllKeys()[i]);

        // A value that parses as XML is stored as a child element, any other as the val attribute;
        // load reverses both forms.
        if (auto child = juce::parseXML (properties.getAllValues()[i]))
            element->addChildElement (child.release());
        else
            element->setAttribute (valueAttribute, properties.getAllValues()[i]);
    }

    if (! document.writeTo (file, {}))
        return false;

    needsWriting = false;
    return true;
}

void CheckedPropertiesFile::propertyChanged()
{
    needsWriting = true;

    // A positive delay restarts the timer on each change, so a burst of changes is written once,
    // that long after the last one; a negative delay leaves writing to save and the destructor.
    if (options.millisecondsBeforeSaving > 0)
        startTimer (options.millisecondsBeforeSaving);
    else if (options.millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

void CheckedPropertiesFile::timerCallback()
{
    saveIfNeeded();
}
