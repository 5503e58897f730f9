#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Reads small files whole, and only ordinary files: a named pipe, a device or
// a socket in a file's place is never opened for reading (that could block
// for ever), and a file larger than the limit is refused before any of it is
// read.
class SmallFileReader
{
public:
    // True with the file's whole content in bytes when the file is a regular
    // file of at most maxBytes bytes that could be read; false, with bytes
    // left empty, otherwise.
    static bool read (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes);
};
