#pragma once

#include "ReverbParameterSource.h"

// Parameter values for driving the engine without a processor; defaults are
// those of the effect's parameters.
struct FixedParameterSource final : ReverbParameterSource
{
    float preDelay = 0.0f;
    float size = 0.833f;
    float density = 0.5f;
    float decay = 0.33f;
    float mix = 1.0f;

    float getPreDelay() const noexcept override { return preDelay; }
    float getSize() const noexcept override     { return size; }
    float getDensity() const noexcept override  { return density; }
    float getDecay() const noexcept override    { return decay; }
    float getMix() const noexcept override      { return mix; }
};
