#pragma once

// One coefficient set of the sixteen reverb lines: entry j of each field
// belongs to line j.
struct LineCoefficients
{
    static constexpr int lineCount = 16;

    float delayA[lineCount] {};              // tap A, in samples
    float delayBA[lineCount] {};             // tap BA: the distance from tap A to tap B
    float delayB[lineCount] {};              // tap B, in samples
    float inputGain[lineCount] {};           // pre-delayed input into the line
    float feedbackGain[lineCount] {};        // gain of the taps that are fed back
    float lowBandGain[lineCount] {};         // extra gain below the low crossover
    float lowPoleCoefficient[lineCount] {};  // pole of the low-band one-pole filter
    float highPoleCoefficient[lineCount] {}; // pole of the high-band one-pole filter
    float highBandGain[lineCount] {};        // gain above the high crossover
};

// Tap lengths of the sixteen lines in samples at 44.1 kHz for a room volume
// of 100,000: tap A and tap B.
inline constexpr float baseLengthA[LineCoefficients::lineCount] {
    644.0f, 690.0f, 759.0f, 722.0f, 736.0f, 851.0f, 805.0f, 782.0f,
    828.0f, 912.0f, 966.0f, 987.0f, 969.0f, 1045.0f, 1127.0f, 1197.0f
};

inline constexpr float baseLengthB[LineCoefficients::lineCount] {
    2772.0f, 3060.0f, 3201.0f, 3268.0f, 3296.0f, 3441.0f, 3535.0f, 3570.0f,
    3744.0f, 3984.0f, 4116.0f, 4324.0f, 4437.0f, 4620.0f, 4900.0f, 5166.0f
};
