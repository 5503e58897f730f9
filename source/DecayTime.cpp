#include "DecayTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Each line j is a recirculating delay: the line's input w gets, one sample
// later, the damped feedback D (g (d w[n - BA] + w[n - B])) minus d w[n - A],
// with the tap distances in samples. With A' and B' the loop lengths through
// taps A and B (the tap distance and the sample of feedback delay) the
// distance through tap BA is B' - A', so the poles z of the line solve
//
//     g D(z) z^-(B'-A') (d + z^-A') / (1 + d z^-A') = 1:
//
// a damped delay in series with an allpass of coefficient d. On the circle
// |z| = r = e^-s the allpass's magnitude is at most (u - |d|) / (1 - |d| u)
// with u = e^(s A'), and the damping's at most its bound below. The slowest
// pole's radius is the largest r at which the bound of the left side reaches
// 1; the bound grows as r shrinks, so bisection finds it. The signal then
// falls 120 dB in ln (10^6) / s samples, counted from the end of the first
// pass through tap B.

namespace
{
    constexpr double infinite = std::numeric_limits<double>::infinity();

    // Largest magnitude of a one-pole low pass (1 - p) / (1 - p z^-1) on
    // |z| = e^-s: at z = e^-s itself.
    double lowPassBound (double pole, double s) noexcept
    {
        const double denominator = 1.0 - pole * std::exp (s);
        return denominator > 0.0 ? (1.0 - pole) / denominator : infinite;
    }

    // log of the largest magnitude of the line's loop on |z| = e^-s.
    double logLoopBound (double s, double gain, double density, double loopA, double loopRest,
                         double lowPole, double highPole, double lowGain, double highGain) noexcept
    {
        const double u = std::exp (s * loopA);
        const double allpassDenominator = 1.0 - density * u;
        if (! (allpassDenominator > 0.0))
            return infinite;

        // The damping filter: low band lp1 lowGain, middle lp2 - lp1, high (1 - lp2) highGain.
        const double lp1 = lowPassBound (lowPole, s), lp2 = lowPassBound (highPole, s);
        const double damping = lp1 * std::abs (lowGain - 1.0) + lp2 * std::abs (1.0 - highGain) + std::abs (highGain);

        return std::log (gain) + std::log (damping) + s * loopRest + std::log ((u - density) / allpassDenominator);
    }

    double lineSamples (const LineCoefficients& c, int j, double density) noexcept
    {
        const auto tapDistance = [] (float delay)
        {
            const auto truncated = static_cast<double> (static_cast<long long> (delay - 1.0f));
            return std::abs (truncated) + 1.0;
        };

        const double loopA = tapDistance (c.delayA[j]) + 1.0;
        const double loopB = tapDistance (c.delayB[j]) + 1.0;
        const double gain = std::abs (static_cast<double> (c.feedbackGain[j]));

        if (gain == 0.0 && density == 0.0)
            return loopB;

        if (! std::isfinite (gain) || ! (density < 1.0) || loopB <= loopA)
            return infinite;

        const auto bound = [&] (double s)
        {
            return logLoopBound (s, gain, density, loopA, loopB - loopA, c.lowPoleCoefficient[j], c.highPoleCoefficient[j],
                                 c.lowBandGain[j], c.highBandGain[j]);
        };

        // Not decaying: the bound is already at least 1 on the unit circle.
        if (! (bound (0.0) < 0.0))
            return infinite;

        // Where the bound rises without limit: the allpass's or a filter's pole.
        double upper = 1.0;
        if (density > 0.0)
            upper = std::min (upper, -std::log (density) / loopA);
        for (const float pole : { c.lowPoleCoefficient[j], c.highPoleCoefficient[j] })
            if (pole > 0.0f)
                upper = std::min (upper, -std::log (static_cast<double> (pole)));

        double lower = 0.0;
        for (int i = 0; i < 80 && bound (upper) < 0.0; ++i)
            lower = upper, upper *= 2.0; // a gain of 0 puts the pole at the origin

        for (int i = 0; i < 60; ++i)
        {
            const double middle = 0.5 * (lower + upper);
            (bound (middle) < 0.0 ? lower : upper) = middle;
        }

        // lower: a decay rate no faster than the slowest pole's.
        if (! (lower > 0.0))
            return infinite;

        return loopB + std::log (1.0e6) / lower;
    }
}

double DecayTime::samplesToFall120dB (const LineCoefficients& lines, float density) noexcept
{
    const double d = std::abs (static_cast<double> (density));
    if (std::isnan (d))
        return infinite;

    double longest = 0.0;
    for (int j = 0; j < LineCoefficients::lineCount; ++j)
        longest = std::max (longest, lineSamples (lines, j, d));

    return longest;
}
