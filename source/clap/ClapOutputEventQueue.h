#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// Parameter news from the plug-in's side (an editor's gestures and values),
// queued without allocating or locking until the next process or flush call
// hands them to the host. One thread writes, one thread reads at a time.
class ClapOutputEventQueue
{
public:
    enum class Kind : std::uint8_t { gestureBegin, value, gestureEnd };

    struct Entry
    {
        Kind kind = Kind::value;
        int parameterIndex = 0;
        float normalisedValue = 0.0f;
    };

    // False when the queue is full: the entry is dropped.
    bool push (const Entry& entry) noexcept
    {
        const auto scope = fifo.write (1);

        if (scope.blockSize1 + scope.blockSize2 != 1)
            return false;

        entries[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)] = entry;
        return true;
    }

    template <typename Consumer>
    void drain (Consumer&& consumer)
    {
        const auto scope = fifo.read (fifo.getNumReady());

        for (int i = 0; i < scope.blockSize1; ++i)
            consumer (entries[(size_t) (scope.startIndex1 + i)]);

        for (int i = 0; i < scope.blockSize2; ++i)
            consumer (entries[(size_t) (scope.startIndex2 + i)]);
    }

private:
    static constexpr int capacity = 1024;
    juce::AbstractFifo fifo { capacity };
    std::array<Entry, capacity> entries {};
};
