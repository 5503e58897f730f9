#pragma once

#include "LineCoefficients.h"

// How long the line network rings: the number of samples after which an
// impulse into the lines has fallen by 120 dB, for one coefficient set and
// density. Never less than the true time; infinite when a line would not
// decay at all.
namespace DecayTime
{
    double samplesToFall120dB (const LineCoefficients& lines, float density) noexcept;
}
