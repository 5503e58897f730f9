#pragma once

#include <juce_core/juce_core.h>

#include "ClapAbi.h"

// Whole-blob transfers through a host's streams, which may move fewer bytes per
// call than asked.
namespace ClapStreams
{
    // Writes every byte; false when the stream reports an error or stops taking bytes.
    bool writeAll (const Clap::OutputStream& stream, const void* data, size_t size);

    // Reads until the stream ends; false on a read error or when it holds more
    // than maxSize bytes. The destination is replaced only on success.
    bool readAll (const Clap::InputStream& stream, juce::MemoryBlock& destination, size_t maxSize);
}
