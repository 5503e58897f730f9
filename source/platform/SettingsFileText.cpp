#include "SettingsFileText.h"

#include <cstring>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    using Outcome = SettingsFileText::Outcome;

    // Reads to the end, giving up as soon as more than the limit has come:
    // the file may have grown after its size was asked.
    template <typename ReadSome>
    bool readUpToLimit (juce::MemoryBlock& bytes, ReadSome&& readSome)
    {
        juce::MemoryOutputStream stream;
        char chunk[8192];

        for (;;)
        {
            const auto count = readSome (chunk, sizeof (chunk));

            if (count < 0)
                return false;

            if (count == 0)
                break;

            stream.write (chunk, (size_t) count);

            if ((juce::int64) stream.getDataSize() > SettingsFileText::maximumSize)
                return false;
        }

        bytes = stream.getMemoryBlock();
        return true;
    }

   #if JUCE_WINDOWS
    Outcome readBytes (const juce::File& file, juce::MemoryBlock& bytes)
    {
        if (! file.exists())
            return Outcome::missing;

        if (! file.existsAsFile() || file.getSize() > SettingsFileText::maximumSize)
            return Outcome::refused;

        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return Outcome::refused;

        const auto complete = readUpToLimit (bytes, [&stream] (char* destination, size_t count)
        {
            return (juce::int64) stream.read (destination, (int) count);
        });

        return complete ? Outcome::read : Outcome::refused;
    }
   #else
    Outcome readBytes (const juce::File& file, juce::MemoryBlock& bytes)
    {
        // Opening without waiting: a pipe in the file's place would otherwise
        // block until something writes to it. What was opened is then asked
        // for its kind and size, so nothing can be swapped in between.
        const auto handle = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

        if (handle < 0)
            return (errno == ENOENT || errno == ENOTDIR) ? Outcome::missing : Outcome::refused;

        struct stat info {};
        auto outcome = Outcome::refused;

        if (::fstat (handle, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= SettingsFileText::maximumSize)
        {
            const auto complete = readUpToLimit (bytes, [handle] (char* destination, size_t count)
            {
                for (;;)
                {
                    const auto result = ::read (handle, destination, count);

                    if (result >= 0 || errno != EINTR)
                        return (juce::int64) result;
                }
            });

            if (complete)
                outcome = Outcome::read;
        }

        ::close (handle);
        return outcome;
    }
   #endif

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

    if (file == juce::File())
        return Outcome::missing;

    juce::MemoryBlock bytes;
    const auto outcome = readBytes (file, bytes);

    if (outcome != Outcome::read)
        return outcome;

    if (! isUtf8Text (bytes))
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
