#pragma once

#include <atomic>

// The four level values of the level display that the audio thread writes
// when it hands over its level sums.
struct MeterLevelFields
{
    std::atomic<float>& inputLevel;
    std::atomic<float>& previousInputLevel;
    std::atomic<float>& outputLevel;
    std::atomic<float>& previousOutputLevel;
};
