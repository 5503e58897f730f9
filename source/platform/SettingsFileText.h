#pragma once

#include <juce_core/juce_core.h>

// Reads a small settings file whole, for parsing. Only a regular file of at
// most maximumSize bytes holding text without a NUL is read: UTF-8, or UTF-16
// behind its byte-order mark in either byte order (as a text editor may save
// the file again), which the framework's XML reader takes as well. Anything
// else in the file's place (a larger file, a pipe or a device, a folder,
// bytes that are not such text) is refused, the size and the kind before any
// byte is read, and nothing in the file's place can block the reader. The
// text handed back is made from exactly the bytes that were checked, and is
// the text the framework's reader would parse from the same file, so whoever
// parses it never reads the file a second time.
class SettingsFileText
{
public:
    // Settings files are a few kilobytes.
    static constexpr juce::int64 maximumSize = 1024 * 1024;

    enum class Outcome
    {
        missing, // nothing in the file's place
        refused, // something there, not read or not accepted
        read     // the text is the file's
    };

    // The file's text without its leading byte-order mark; empty unless read.
    static Outcome read (const juce::File& file, juce::String& text);
};
