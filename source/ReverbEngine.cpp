#include "ReverbEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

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
        if (x >= -1.0f && x <= 1.0f)
            return x;

        return x > 1.0f ? 1.0f : -1.0f;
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

    for (int j = 0; j < lineCount; ++j)
    {
        fadeOutDelayA[j] = static_cast<int32_t> (currentCoefficients.delayA[j]);
        fadeOutDelayBA[j] = static_cast<int32_t> (currentCoefficients.delayBA[j]);
        fadeOutDelayB[j] = static_cast<int32_t> (currentCoefficients.delayB[j]);
    }

    computeLineCoefficients (sampleRate, false, targetCoefficients);
    newTargetsReady = 1;
}

void ReverbEngine::initialiseCoefficients (double sampleRate) noexcept
{
    std::copy (std::begin (leftSigns), std::end (leftSigns), outputSignLeft);
    std::copy (std::begin (rightSigns), std::end (rightSigns), outputSignRight);

    if (! isUsableSampleRate (sampleRate))
        currentCoefficients = LineCoefficients {};
    else
        computeLineCoefficients (sampleRate, true, currentCoefficients);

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

void ReverbEngine::readTaps (float fraction) noexcept
{
    const bool fading = crossfadeCounter > 0.0f;

    for (int j = 0; j < lineCount; ++j)
    {
        bank.readLineTap (tapA[j], static_cast<int> (currentCoefficients.delayA[j] - 1.0f), j);
        bank.readLineTap (tapBA[j], static_cast<int> (currentCoefficients.delayBA[j] - 1.0f), j);
        bank.readLineTap (tapB[j], static_cast<int> (currentCoefficients.delayB[j] - 1.0f), j);

        if (fading)
        {
            const float* outgoingA = bank.lineTap (fadeOutDelayA[j] - 1, j);
            const float* outgoingBA = bank.lineTap (fadeOutDelayBA[j] - 1, j);
            const float* outgoingB = bank.lineTap (fadeOutDelayB[j] - 1, j);

            for (int k = 0; k < blockFrames; ++k)
            {
                tapA[j][k] = tapA[j][k] + (outgoingA[k] - tapA[j][k]) * fraction;
                tapBA[j][k] = tapBA[j][k] + (outgoingBA[k] - tapBA[j][k]) * fraction;
                tapB[j][k] = tapB[j][k] + (outgoingB[k] - tapB[j][k]) * fraction;
            }
        }
    }

    if (fading)
        crossfadeCounter -= 1.0f;
}

void ReverbEngine::runLineNetwork (const float* left, const float* right) noexcept
{
    std::fill (std::begin (accumulatorLeft), std::end (accumulatorLeft), 0.0f);
    std::fill (std::begin (accumulatorRight), std::end (accumulatorRight), 0.0f);

    const float density = densityFactor;
    const auto& c = currentCoefficients;

    for (int j = 0; j < lineCount; ++j)
    {
        const float* x = (j % 2 == 0) ? right : left;
        const float g = c.feedbackGain[j];
        const float gd = g * density;
        const float cL = c.lowPoleCoefficient[j];
        const float cH = c.highPoleCoefficient[j];
        const float gainLow = c.lowBandGain[j];
        const float gainHigh = c.highBandGain[j];

        for (int k = 0; k < blockFrames; ++k)
        {
            const float f = lineFeedback[j];
            lineInput[j][k] = clampUnit (c.inputGain[j] * x[k] + f);

            const float v = gd * tapBA[j][k] + g * tapB[j][k];
            const float y1 = (1.0f - cL) * v + lowPoleState[j];
            lowPoleState[j] = cL * y1;
            const float y2 = (1.0f - cH) * v + highPoleState[j];
            highPoleState[j] = cH * y2;

            lineFeedback[j] = y1 * gainLow + (y2 - y1) + (v - y2) * gainHigh - density * tapA[j][k];

            accumulatorLeft[k] += f * outputSignLeft[j];
            accumulatorRight[k] += f * outputSignRight[j];
        }
    }
}

void ReverbEngine::processReverbBlock (const float* input, float* output,
                                       const ReverbParameterSource& parameters, double sampleRate) noexcept
{
    dryGain = 1.0f - parameters.getMix();

    if (newTargetsReady == 1)
    {
        newTargetsReady = 0;
        crossfadeCounter = crossfadeLength;
        currentCoefficients = targetCoefficients;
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

void ReverbEngine::processPiece (float* left, float* right, int numFrames,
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
        inputLevelSum += std::abs (inputWorkBuffer[2 * i]) + std::abs (inputWorkBuffer[2 * i + 1]);
    }

    const int blocks = (numFrames + blockFrames - 1) / blockFrames;

    for (int b = 0; b < blocks; ++b)
        processReverbBlock (inputWorkBuffer + blockFloats * b, outputWorkBuffer + blockFloats * b,
                            parameters, sampleRate);

    for (int i = 0; i < 2 * numFrames; ++i)
        outputWorkBuffer[i] *= outputGain;

    for (int i = 0; i < numFrames; ++i)
    {
        left[i] = outputWorkBuffer[2 * i];
        right[i] = outputWorkBuffer[2 * i + 1];
        outputLevelSum += std::abs (outputWorkBuffer[2 * i]) + std::abs (outputWorkBuffer[2 * i + 1]);
    }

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
