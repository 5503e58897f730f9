/*
 * Moves a whole blob through a host's CLAP stream callbacks, looping because each call may move
 * fewer bytes than asked. Writing retries zero-byte calls a limited number of times, and reading
 * stops at the first zero-byte result and enforces a size cap.
 */
#include "ClapStreams.h"

namespace ClapStreams
{
    bool writeAll (const Clap::OutputStream& stream, const void* data, size_t size)
    {
        if (stream.write == nullptr)
            return false;

        const auto* bytes = static_cast<const char*> (data);
        size_t written = 0;

        // A stream that keeps taking nothing is broken; give it a few chances.
        int idleCalls = 0;

        while (written < size)
        {
            const auto result = stream.write (&stream, bytes + written, size - written);

            // A count larger than what was offered counts as an error, so written can never pass
            // size.
            if (result < 0 || (std::uint64_t) result > size - written)
                return false;

            if (result == 0)
            {
                // Allows 16 zero-byte calls in a row and fails on the 17th; any call that makes
                // progress resets the count.
                if (++idleCalls > 16)
                    return false;

                continue;
            }

            idleCalls = 0;
            written += (size_t) result;
        }

        return true;
    }

    bool readAll (const Clap::InputStream& stream, juce::MemoryBlock& destination, size_t maxSize)
    {
        if (stream.read == nullptr)
            return false;

        juce::MemoryOutputStream collected;
        char chunk[4096];

        for (;;)
        {
            const auto result = stream.read (&stream, chunk, sizeof (chunk));

            if (result < 0 || (std::uint64_t) result > sizeof (chunk))
                return false;

            if (result == 0)
                break;

            // The check runs before appending, so collected never exceeds maxSize; with maxSize
            // 5000, a second full 4096-byte chunk fails.
            if (collected.getDataSize() + (size_t) result > maxSize)
                return false;

            collected.write (chunk, (size_t) result);
        }

        // This is the only assignment, so on failure destination keeps its old contents.
        destination = collected.getMemoryBlock();
        return true;
    }
}
