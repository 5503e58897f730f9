#include "ReverbEngine.h"

#include "DecayTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
#endif

// LANE_LOOP marks a loop over independent lanes: it is kept whole for the
// vectoriser instead of being unrolled into straight code first. BLOCK_STEP
// marks the steps of a reverb block, which are always taken into the buffer
// loop so that they are built for its instruction set.
#if defined(__GNUC__)
 #define LANE_LOOP _Pragma ("GCC unroll 1")
 #define BLOCK_STEP __attribute__ ((always_inline)) inline
#else
 #define LANE_LOOP
 #define BLOCK_STEP inline
#endif

// The buffer loop is built once per instruction-set level and the best one
// the processor offers is picked when the program loads. Every level computes
// the same operations in the same order, so the results are identical.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__) && ! defined(__clang__) \
    && ! defined(KESTROVA_NO_INSTRUCTION_SET_CLONES)
 #define INSTRUCTION_SET_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define INSTRUCTION_SET_CLONES
#endif

namespace
{
    // lo for anything not above lo (NaN included), hi for anything not below hi.
    inline float clampToRange (float x, float lo, float hi) noexcept
    {
        if (! (x > lo))
            return lo;

        if (! (x < hi))
            return hi;

        return x;
    }

    // x inside [-1, 1]; 1 above it; -1 below it and for NaN.
    inline float clampUnit (float x) noexcept
    {
        const float outside = x > 1.0f ? 1.0f : -1.0f;
        return (x >= -1.0f && x <= 1.0f) ? x : outside;
    }

    // Turns 16 x 16 samples between line-major and sample-major layout.
    namespace BlockTranspose
    {
        using Square = float[ReverbEngine::lineCount][ReverbEngine::blockFrames];

        inline void transpose (const Square& source, Square& destination) noexcept
        {
           #if defined(__SSE__) || defined(_M_X64)
            for (int row = 0; row < 16; row += 4)
            {
                for (int column = 0; column < 16; column += 4)
                {
                    __m128 r0 = _mm_load_ps (&source[row][column]);
                    __m128 r1 = _mm_load_ps (&source[row + 1][column]);
                    __m128 r2 = _mm_load_ps (&source[row + 2][column]);
                    __m128 r3 = _mm_load_ps (&source[row + 3][column]);
                    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                    _mm_store_ps (&destination[column][row], r0);
                    _mm_store_ps (&destination[column + 1][row], r1);
                    _mm_store_ps (&destination[column + 2][row], r2);
                    _mm_store_ps (&destination[column + 3][row], r3);
                }
            }
           #else
            for (int row = 0; row < 16; ++row)
                for (int column = 0; column < 16; ++column)
                    destination[column][row] = source[row][column];
           #endif
        }
    }

    // The per-line arithmetic of the network, over the 16 samples of a block
    // (or the 16 lines of a sample). Every loop runs over independent lanes,
    // so the compiler can lay it out in vector registers; each lane computes
    // exactly the operations, in the order, that a sample-by-sample loop would.
    namespace LineKernels
    {
        constexpr int size = 16;

        inline void blend (const float* __restrict incoming, const float* __restrict outgoing, float fraction,
                           float* __restrict result) noexcept
        {
            LANE_LOOP
            for (int k = 0; k < size; ++k)
                result[k] = incoming[k] + (outgoing[k] - incoming[k]) * fraction;
        }

        inline void tapTerms (const float* __restrict a, const float* __restrict ba, const float* __restrict b,
                              float density, float g, float* __restrict tapTerm, float* __restrict filterInput) noexcept
        {
            const float gd = g * density;

            LANE_LOOP
            for (int k = 0; k < size; ++k)
            {
                tapTerm[k] = density * a[k];
                filterInput[k] = gd * ba[k] + g * b[k];
            }
        }

        // Sample after sample, the sixteen lines side by side: the damping
        // filters, and each line's feedback short of its tap A term.
        inline void dampingFilters (const float (*__restrict filterInput)[size],
                                    const float* __restrict lowPole, const float* __restrict highPole,
                                    const float* __restrict lowGain, const float* __restrict highGain,
                                    float* __restrict lowState, float* __restrict highState,
                                    float (*__restrict damped)[size]) noexcept
        {
            float lowPass[size], highPass[size], low[size], high[size];

            LANE_LOOP
            for (int j = 0; j < size; ++j)
            {
                lowPass[j] = 1.0f - lowPole[j];
                highPass[j] = 1.0f - highPole[j];
                low[j] = lowState[j];
                high[j] = highState[j];
            }

            for (int k = 0; k < size; ++k)
            {
                LANE_LOOP
                for (int j = 0; j < size; ++j)
                {
                    const float v = filterInput[k][j];
                    const float y1 = lowPass[j] * v + low[j];
                    low[j] = lowPole[j] * y1;
                    const float y2 = highPass[j] * v + high[j];
                    high[j] = highPole[j] * y2;
                    damped[k][j] = y1 * lowGain[j] + (y2 - y1) + (v - y2) * highGain[j];
                }
            }

            LANE_LOOP
            for (int j = 0; j < size; ++j)
            {
                lowState[j] = low[j];
                highState[j] = high[j];
            }
        }

        inline void difference (const float* __restrict a, const float* __restrict b, float* __restrict result) noexcept
        {
            LANE_LOOP
            for (int k = 0; k < size; ++k)
                result[k] = a[k] - b[k];
        }

        inline void lineInputAndOutputs (const float* __restrict x, const float* __restrict feedback,
                                         float inputGain, float signLeft, float signRight,
                                         float* __restrict lineInput,
                                         float* __restrict left, float* __restrict right) noexcept
        {
            LANE_LOOP
            for (int k = 0; k < size; ++k)
            {
                lineInput[k] = clampUnit (inputGain * x[k] + feedback[k]);
                left[k] += feedback[k] * signLeft;
                right[k] += feedback[k] * signRight;
            }
        }
    }

    inline bool isUsableSampleRate (double sampleRate) noexcept
    {
        return sampleRate > 0.0 && std::isfinite (sampleRate);
    }

    // Delay in samples from a tap time in milliseconds.
    inline float delayFromTime (float timeMs, double sampleRate) noexcept
    {
        return clampToRange (static_cast<float> (static_cast<double> (timeMs) * sampleRate * 0.001),
                             0.0f, ReverbEngine::maxDelaySamples);
    }

    // Pole of a one-pole filter with the given corner frequency.
    inline float poleCoefficient (float cornerHz, double sampleRate) noexcept
    {
        return ::expf (static_cast<float> (static_cast<double> (cornerHz) / sampleRate * -6.283318));
    }

    constexpr float leftSigns[ReverbEngine::lineCount] { 1, 1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1, -1, -1, -1, -1 };
    constexpr float rightSigns[ReverbEngine::lineCount] { 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1 };
}

ReverbEngine::ReverbEngine (DelayLineBank& bankToUse) noexcept
    : bank (bankToUse)
{
}

void ReverbEngine::updateRoomParameters (float size, float decay, float density) noexcept
{
    const float clampedSize = clampToRange (size, 0.0f, 1.0f);
    roomVolume = clampToRange (::powf (10.0f, 6.0f * clampedSize), 1.0f, 1000000.0f);

    const float clampedDecay = clampToRange (decay, 0.0f, 1.0f);
    reverbTime = ::powf (10.0f, 3.0f * clampedDecay) * 0.1f;

    const float lowExponent = clampToRange (lowDecayExponent, 0.0f, 1.0f);
    lowReverbTime = ::powf (10.0f, 2.0f * lowExponent) * 0.1f * reverbTime;

    densityFactor = density;
}

void ReverbEngine::computeLineCoefficients (double sampleRate, bool subtractInDouble,
                                            LineCoefficients& destination) const noexcept
{
    const float scale = ::powf (roomVolume * 0.00001f, 0.33333334f);
    const float rateFactor = static_cast<float> (sampleRate * (1.0 / 44100.0));
    const float msPerSample = 1.0f / static_cast<float> (sampleRate * 0.001);

    // Rounded length minus 0.99 samples, in single or (for the first set) double precision.
    const auto lengthBelow = [subtractInDouble] (float length)
    {
        return subtractInDouble ? static_cast<float> (static_cast<double> (length) - 0.99)
                                : length - 0.99f;
    };

    float timeA[lineCount], timeBA[lineCount], timeB[lineCount];

    for (int i = 0; i < lineCount; ++i)
    {
        const float lengthA = ::roundf (scale * baseLengthA[i] * rateFactor);
        const float lengthB = ::roundf (scale * baseLengthB[i] * rateFactor);
        timeA[i] = lengthBelow (lengthA) * msPerSample;
        timeBA[i] = lengthBelow (lengthB - lengthA) * msPerSample;
        timeB[i] = lengthBelow (lengthB) * msPerSample;
    }

    const float longestTimeB = timeB[lineCount - 1];
    const float lowPole = poleCoefficient (lowCrossoverHz, sampleRate);
    const float highPole = poleCoefficient (highCrossoverHz, sampleRate);

    for (int j = 0; j < lineCount; ++j)
    {
        const float tB = timeB[j];
        destination.delayA[j] = delayFromTime (timeA[j], sampleRate);
        destination.delayBA[j] = delayFromTime (timeBA[j], sampleRate);
        destination.delayB[j] = delayFromTime (tB, sampleRate);
        destination.inputGain[j] = ::sqrtf (tB * 0.003962907f) * 0.25f;

        const float feedbackExponent = static_cast<float> (static_cast<double> (tB) * 0.001 / static_cast<double> (reverbTime));
        const float feedbackGain = ::powf (0.001f, feedbackExponent);
        destination.feedbackGain[j] = feedbackGain;

        const float lowExponent = std::min (tB * 0.001f / lowReverbTime, 12.0f);
        destination.lowBandGain[j] = clampToRange (::powf (0.001f, lowExponent) / feedbackGain, 0.0f, 10.0f);

        destination.lowPoleCoefficient[j] = lowPole;
        destination.highPoleCoefficient[j] = highPole;
        destination.highBandGain[j] = ::powf (highDampingBase, tB / longestTimeB);
    }
}

void ReverbEngine::updateTargetCoefficients (double sampleRate) noexcept
{
    if (crossfadeCounter > 0.0f || ! isUsableSampleRate (sampleRate))
        return;

    if (roomVolume > 750000.0f)
        crossfadeLength = 1536.0f;
    else if (roomVolume > 32000.0f)
        crossfadeLength = 768.0f;
    else if (roomVolume > 4000.0f)
        crossfadeLength = 384.0f;
    else if (roomVolume > 1000.0f)
        crossfadeLength = 192.0f;

    captureFadeOutDelays();

    computeLineCoefficients (sampleRate, false, targetCoefficients);
    publishDecayTime (targetCoefficients, sampleRate);
    newTargetsReady = 1;
}

void ReverbEngine::initialiseCoefficients (double sampleRate) noexcept
{
    std::copy (std::begin (leftSigns), std::end (leftSigns), outputSignLeft);
    std::copy (std::begin (rightSigns), std::end (rightSigns), outputSignRight);

    if (! isUsableSampleRate (sampleRate))
    {
        currentCoefficients = LineCoefficients {};

        // Hosts ask for the tail before they give a sample rate: answer with
        // the room at the rate the tap tables are made for.
        LineCoefficients atTableRate;
        computeLineCoefficients (44100.0, true, atTableRate);
        publishDecayTime (atTableRate, 44100.0);
    }
    else
    {
        computeLineCoefficients (sampleRate, true, currentCoefficients);
        publishDecayTime (currentCoefficients, sampleRate);
    }

    captureFadeOutDelays();

    refreshTapDistances();
}

void ReverbEngine::publishDecayTime (const LineCoefficients& lines, double sampleRate) noexcept
{
    decaySeconds.store (DecayTime::samplesToFall120dB (lines, densityFactor) / sampleRate);
}

void ReverbEngine::captureFadeOutDelays() noexcept
{
    // Where a crossfade reads its outgoing taps: the current delays, truncated.
    for (int j = 0; j < lineCount; ++j)
    {
        fadeOutDelayA[j] = static_cast<int32_t> (currentCoefficients.delayA[j]);
        fadeOutDelayBA[j] = static_cast<int32_t> (currentCoefficients.delayBA[j]);
        fadeOutDelayB[j] = static_cast<int32_t> (currentCoefficients.delayB[j]);
    }
}

int ReverbEngine::preDelayDistance (float preDelayMs, double sampleRate) noexcept
{
    const float samplesPerMs = isUsableSampleRate (sampleRate) ? static_cast<float> (sampleRate * 0.001) : 0.0f;
    const int distance = static_cast<int> (samplesPerMs * preDelayMs * 2.0f + 32.0f);
    return distance - distance % DelayLineBank::preDelayBlockLength;
}

void ReverbEngine::refreshTapDistances() noexcept
{
    // A tap at delay d reads from |trunc (d - 1)| + 1 samples behind the write
    // position.
    const auto distance = [] (int32_t delay) { return (delay < 0 ? -static_cast<int64_t> (delay) : delay) + 1; };

    for (int j = 0; j < lineCount; ++j)
    {
        tapDistance[0][j] = distance (static_cast<int32_t> (currentCoefficients.delayA[j] - 1.0f));
        tapDistance[1][j] = distance (static_cast<int32_t> (currentCoefficients.delayBA[j] - 1.0f));
        tapDistance[2][j] = distance (static_cast<int32_t> (currentCoefficients.delayB[j] - 1.0f));
        tapDistance[3][j] = distance (fadeOutDelayA[j] - 1);
        tapDistance[4][j] = distance (fadeOutDelayBA[j] - 1);
        tapDistance[5][j] = distance (fadeOutDelayB[j] - 1);
    }
}

BLOCK_STEP void ReverbEngine::readTaps (float fraction) noexcept
{
    // Per line: the three taps, blended towards the outgoing ones during a
    // crossfade; then the damping filters' input and the tap A term, which
    // depend on the taps alone.
    const bool fading = crossfadeCounter > 0.0f;
    const float density = densityFactor;
    const auto& c = currentCoefficients;

    for (int j = 0; j < lineCount; ++j)
    {
        const float* incomingA = bank.lineSamplesBehind (tapDistance[0][j], j);
        const float* incomingBA = bank.lineSamplesBehind (tapDistance[1][j], j);
        const float* incomingB = bank.lineSamplesBehind (tapDistance[2][j], j);
        const float g = c.feedbackGain[j];

        if (fading)
        {
            alignas (64) float a[blockFrames], ba[blockFrames], b[blockFrames];
            LineKernels::blend (incomingA, bank.lineSamplesBehind (tapDistance[3][j], j), fraction, a);
            LineKernels::blend (incomingBA, bank.lineSamplesBehind (tapDistance[4][j], j), fraction, ba);
            LineKernels::blend (incomingB, bank.lineSamplesBehind (tapDistance[5][j], j), fraction, b);
            LineKernels::tapTerms (a, ba, b, density, g, tapTerm[j], filterInput[j]);
        }
        else
        {
            LineKernels::tapTerms (incomingA, incomingBA, incomingB, density, g, tapTerm[j], filterInput[j]);
        }
    }

    if (fading)
        crossfadeCounter -= 1.0f;
}

BLOCK_STEP void ReverbEngine::runLineNetwork (const float* left, const float* right) noexcept
{
    const auto& c = currentCoefficients;

    BlockTranspose::transpose (filterInput, filterInputBySample);
    LineKernels::dampingFilters (filterInputBySample, c.lowPoleCoefficient, c.highPoleCoefficient,
                                 c.lowBandGain, c.highBandGain, lowPoleState, highPoleState, dampedBySample);
    BlockTranspose::transpose (dampedBySample, damped);

    // Row j: the feedback value each sample of line j uses, which is the one
    // computed at the sample before; the last entry is the one the next block
    // starts with.
    for (int j = 0; j < lineCount; ++j)
    {
        feedbackRows[j][0] = lineFeedback[j];
        LineKernels::difference (damped[j], tapTerm[j], feedbackRows[j] + 1);
        lineFeedback[j] = feedbackRows[j][blockFrames];
    }

    std::fill (std::begin (accumulatorLeft), std::end (accumulatorLeft), 0.0f);
    std::fill (std::begin (accumulatorRight), std::end (accumulatorRight), 0.0f);

    for (int j = 0; j < lineCount; ++j)
        LineKernels::lineInputAndOutputs ((j % 2 == 0) ? right : left, feedbackRows[j], c.inputGain[j],
                                          outputSignLeft[j], outputSignRight[j],
                                          lineInput[j], accumulatorLeft, accumulatorRight);
}

void ReverbEngine::processReverbBlock (const float* input, float* output,
                                       const ReverbParameterSource& parameters, double sampleRate) noexcept
{
    runReverbBlock (input, output, parameters, sampleRate);
}

BLOCK_STEP void ReverbEngine::runReverbBlock (const float* input, float* output,
                                              const ReverbParameterSource& parameters, double sampleRate) noexcept
{
    dryGain = 1.0f - parameters.getMix();

    if (newTargetsReady == 1)
    {
        newTargetsReady = 0;
        crossfadeCounter = crossfadeLength;
        currentCoefficients = targetCoefficients;
        refreshTapDistances();
    }

    // Left half, then right half.
    alignas (64) float preDelayed[blockFloats];

    for (int n = 0; n < blockFrames; ++n)
    {
        preDelayed[n] = input[2 * n];
        preDelayed[blockFrames + n] = input[2 * n + 1];
    }

    bank.writePreDelayBlock (preDelayed);
    bank.readPreDelayBlock (preDelayed, preDelayDistance (parameters.getPreDelay(), sampleRate));

    const float* left = preDelayed;
    const float* right = preDelayed + blockFrames;

    readTaps (crossfadeCounter > 0.0f ? crossfadeCounter / crossfadeLength : 0.0f);
    runLineNetwork (left, right);

    const float wetScale = parameters.getMix();

    for (int n = 0; n < blockFrames; ++n)
    {
        const float centre = (right[n] + left[n]) * -0.125f;
        const float wetLeft = (centre + accumulatorLeft[n]) * wetLevel * wetScale;
        const float wetRight = (centre + accumulatorRight[n]) * wetLevel * wetScale;
        output[2 * n] = dryGain * input[2 * n] + wetLeft;
        output[2 * n + 1] = dryGain * input[2 * n + 1] + wetRight;
    }

    bank.writeLineBlock (lineInput);
}

void ReverbEngine::processFrames (float* left, float* right, int numFrames,
                                  float inputGain, float outputGain, double sampleRate,
                                  std::atomic<int>& recomputeFlag,
                                  const ReverbParameterSource& parameters,
                                  const MeterLevelFields& meter) noexcept
{
    int done = 0;

    do
    {
        const int pieceFrames = std::min (numFrames - done, maxFramesPerPiece);
        processPiece (left + done, right + done, pieceFrames, inputGain, outputGain, sampleRate,
                      recomputeFlag, parameters, meter);
        done += pieceFrames;
    }
    while (done < numFrames);
}

INSTRUCTION_SET_CLONES void ReverbEngine::processPiece (float* left, float* right, int numFrames,
                                 float inputGain, float outputGain, double sampleRate,
                                 std::atomic<int>& recomputeFlag,
                                 const ReverbParameterSource& parameters,
                                 const MeterLevelFields& meter) noexcept
{
    // A pending recompute waits for a running crossfade to end, and for a
    // usable sample rate. The flag is lowered before the parameters are read,
    // so a change that arrives meanwhile asks again.
    if (recomputeFlag.load() == 1 && crossfadeCounter == 0.0f && isUsableSampleRate (sampleRate))
    {
        recomputeFlag.store (0);
        updateRoomParameters (parameters.getSize(), parameters.getDecay(), parameters.getDensity());
        updateTargetCoefficients (sampleRate);
    }

    // Left and right may be the same channel: every read of a frame happens
    // before its write-back.
    for (int i = 0; i < numFrames; ++i)
    {
        inputWorkBuffer[2 * i] = inputGain * left[i];
        inputWorkBuffer[2 * i + 1] = inputGain * right[i];
    }

    const int blocks = (numFrames + blockFrames - 1) / blockFrames;

    for (int b = 0; b < blocks; ++b)
        runReverbBlock (inputWorkBuffer + blockFloats * b, outputWorkBuffer + blockFloats * b,
                        parameters, sampleRate);

    for (int i = 0; i < 2 * numFrames; ++i)
        outputWorkBuffer[i] *= outputGain;

    // Both level sums add frame after frame; they run side by side here, the
    // input's from the work buffer, which the reverb blocks only read.
    float inputSum = inputLevelSum, outputSum = outputLevelSum;

    for (int i = 0; i < numFrames; ++i)
    {
        left[i] = outputWorkBuffer[2 * i];
        right[i] = outputWorkBuffer[2 * i + 1];
        inputSum += std::abs (inputWorkBuffer[2 * i]) + std::abs (inputWorkBuffer[2 * i + 1]);
        outputSum += std::abs (outputWorkBuffer[2 * i]) + std::abs (outputWorkBuffer[2 * i + 1]);
    }

    inputLevelSum = inputSum;
    outputLevelSum = outputSum;

    levelSampleCount += numFrames;

    if (levelSampleCount > levelHandOverFrames)
    {
        const float input = (std::abs (inputLevelSum * 0.02f) + meter.previousInputLevel.load()) * 0.5f;
        const float output = (std::abs (outputLevelSum * 0.02f) + meter.previousOutputLevel.load()) * 0.5f;
        meter.inputLevel.store (input);
        meter.previousInputLevel.store (input);
        meter.outputLevel.store (output);
        meter.previousOutputLevel.store (output);
        levelSampleCount = 0;
        outputLevelSum = 0.0f;
        inputLevelSum = 0.0f;
    }
}
