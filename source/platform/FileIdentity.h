#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

// What a path leads to, as the system itself tells files apart: the device
// and file number (Linux), the volume serial number and file index (Windows).
// Two paths with the same identity lead to the same file or folder, however
// many symbolic links, junctions or "." and ".." levels lie on the way.
class FileIdentity
{
public:
    // The identity of what the path leads to, links followed; nothing when
    // the path leads nowhere or the system does not say.
    static std::optional<FileIdentity> of (const juce::File& file);

    bool operator< (const FileIdentity& other) const
    {
        return volume != other.volume ? volume < other.volume : index < other.index;
    }

private:
    FileIdentity (std::uint64_t volumeToUse, std::uint64_t indexToUse) : volume (volumeToUse), index (indexToUse) {}

    std::uint64_t volume;
    std::uint64_t index;
};
