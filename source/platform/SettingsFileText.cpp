#include "SettingsFileText.h"

#include "SmallFileReader.h"

#include <cstring>

namespace
{
    bool isUtf8Text (const juce::MemoryBlock& bytes)
    {
        const auto* data = static_cast<const char*> (bytes.getData());
        const auto size = bytes.getSize();

        // The framework's check stops at a NUL, so one anywhere is refused first.
        return size == 0
            || (std::memchr (data, 0, size) == nullptr && juce::CharPointer_UTF8::isValidString (data, (int) size));
    }
}

SettingsFileText::Outcome SettingsFileText::read (const juce::File& file, juce::String& text)
{
    text.clear();

    if (file == juce::File() || ! file.exists())
        return Outcome::missing;

    juce::MemoryBlock bytes;

    if (! SmallFileReader::read (file, (std::size_t) maximumSize, bytes) || ! isUtf8Text (bytes))
        return Outcome::refused;

    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        size -= 3;
    }

    text = juce::String::fromUTF8 (data, (int) size);
    return Outcome::read;
}
