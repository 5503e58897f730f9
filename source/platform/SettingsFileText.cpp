#include "SettingsFileText.h"

#include "SmallFileReader.h"

#include <cstring>

namespace
{
    bool isUtf8Text (const char* data, std::size_t size)
    {
        // The framework's check stops at a NUL, so one anywhere is refused first.
        return size == 0
            || (std::memchr (data, 0, size) == nullptr && juce::CharPointer_UTF8::isValidString (data, (int) size));
    }

    bool startsWithUtf16ByteOrderMark (const char* data, std::size_t size)
    {
        return size >= 2
            && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
                || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));
    }

    // UTF-16 text behind its byte-order mark, as the framework's XML reader
    // takes it: every unit after the mark becomes one character, in the
    // mark's byte order. A file that does not end on a whole unit, or holds a
    // NUL unit, is refused, as a NUL is in UTF-8 text.
    bool readUtf16Text (const char* data, std::size_t size, juce::String& text)
    {
        if (size % 2 != 0)
            return false;

        for (std::size_t unit = 2; unit < size; unit += 2)
            if (data[unit] == 0 && data[unit + 1] == 0)
                return false;

        text = juce::String::createStringFromData (data, (int) size);
        return true;
    }
}

SettingsFileText::Outcome SettingsFileText::read (const juce::File& file, juce::String& text)
{
    text.clear();

    if (file == juce::File() || ! file.exists())
        return Outcome::missing;

    juce::MemoryBlock bytes;

    if (! SmallFileReader::read (file, (std::size_t) maximumSize, bytes))
        return Outcome::refused;

    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (startsWithUtf16ByteOrderMark (data, size))
    {
        // The characters made from the units pass the same check as UTF-8
        // text read from a file, so whatever parses them sees only well-formed
        // UTF-8 either way.
        juce::String converted;

        if (! readUtf16Text (data, size, converted)
            || ! isUtf8Text (converted.toRawUTF8(), converted.getNumBytesAsUTF8()))
            return Outcome::refused;

        text = converted;
        return Outcome::read;
    }

    if (! isUtf8Text (data, size))
        return Outcome::refused;

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        size -= 3;
    }

    text = juce::String::fromUTF8 (data, (int) size);
    return Outcome::read;
}
