#pragma once

#include <cstdint>
#include <vector>

// A host's run of blocks, the same on every run: sizes from 1 to the largest
// block, and now and then a parameter change before the block.
struct HostBlock
{
    int frames;
    int parameterIndex; // -1: no change before this block
    float parameterValue;
};

inline std::vector<HostBlock> hostBlockPlan (int numBlocks, int maximumFrames, int numParameters, std::uint32_t seed)
{
    std::vector<HostBlock> plan;
    plan.reserve ((std::size_t) numBlocks);

    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };

    for (int i = 0; i < numBlocks; ++i)
    {
        HostBlock block {};
        // The extremes come first so that every run has them.
        block.frames = i == 0 ? 1 : i == 1 ? maximumFrames : 1 + (int) (next() % (std::uint32_t) maximumFrames);
        block.parameterIndex = next() % 3 == 0 ? (int) (next() % (std::uint32_t) numParameters) : -1;
        block.parameterValue = (float) (next() % 1001) / 1000.0f;
        plan.push_back (block);
    }

    return plan;
}
