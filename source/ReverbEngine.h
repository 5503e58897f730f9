#pragma once

#include <atomic>
#include <cstdint>

#include "DelayLineBank.h"
#include "LineCoefficients.h"
#include "MeterLevelFields.h"
#include "ReverbParameterSource.h"

// The reverb: sixteen independent recirculating delay lines behind a stereo
// pre-delay, each with three taps, a density-weighted feedback and three-band
// damping, mixed with the dry signal. It works in single precision on fixed
// blocks of 16 stereo frames and allocates nothing once constructed.
//
// All members belong to the audio thread once audio runs; they are public so
// that the processor and the tests can inspect them by name.
class ReverbEngine
{
public:
    static constexpr int lineCount = LineCoefficients::lineCount;
    static constexpr int blockFrames = 16;
    static constexpr int blockFloats = 2 * blockFrames;
    static constexpr int maxFramesPerPiece = 25600;
    static constexpr float maxDelaySamples = 51998.0f;
    static constexpr int levelHandOverFrames = 2000;

    explicit ReverbEngine (DelayLineBank& bankToUse) noexcept;

    // Room values from the current "size", "decay" and "density".
    void updateRoomParameters (float size, float decay, float density) noexcept;

    // Fills the target set from the room values at the sample rate given and
    // marks it ready; does nothing while a crossfade runs or without a
    // positive sample rate.
    void updateTargetCoefficients (double sampleRate) noexcept;

    // Sets the current set directly (all zero without a positive sample rate)
    // and the output sign patterns.
    void initialiseCoefficients (double sampleRate) noexcept;

    // One block of 16 interleaved stereo frames: input in, dry and wet mixed out.
    // The two buffers must be different.
    void processReverbBlock (const float* input, float* output,
                             const ReverbParameterSource& parameters, double sampleRate) noexcept;

    // Runs a host buffer through the engine in place: input gain, pending
    // recompute, reverb blocks, output gain, level sums and their hand-over to
    // the meter. For one channel pass the same pointer as left and right.
    // Buffers longer than the work buffers run as consecutive pieces, exactly
    // as if they had arrived one piece per call.
    void processFrames (float* left, float* right, int numFrames,
                        float inputGain, float outputGain, double sampleRate,
                        std::atomic<int>& recomputeFlag,
                        const ReverbParameterSource& parameters,
                        const MeterLevelFields& meter) noexcept;

    // Pre-delay read distance in floats of the pre-delay line: a multiple of 32,
    // 32 being no delay at all.
    static int preDelayDistance (float preDelayMs, double sampleRate) noexcept;

    DelayLineBank& bank;

    // Band settings; fixed.
    float lowCrossoverHz = 120.0f;
    float lowDecayExponent = 0.5f;
    float highDampingBase = 0.5f;
    float highCrossoverHz = 4800.0f;
    float wetLevel = 0.97100782394409180f;

    // Room values.
    float roomVolume = 0.0f;
    float reverbTime = 0.0f;
    float lowReverbTime = 0.0f;
    float densityFactor = 0.0f;

    // Seconds in which the lines' ringing falls by 120 dB with the coefficient
    // set of the last recompute. Written by the recompute, read from any thread.
    std::atomic<double> decaySeconds { 0.0 };
    static_assert (std::atomic<double>::is_always_lock_free);

    // Coefficient sets and crossfade.
    LineCoefficients currentCoefficients;
    LineCoefficients targetCoefficients;
    int32_t fadeOutDelayA[lineCount] {};
    int32_t fadeOutDelayBA[lineCount] {};
    int32_t fadeOutDelayB[lineCount] {};
    float outputSignLeft[lineCount] {};
    float outputSignRight[lineCount] {};
    float crossfadeLength = 512.0f;
    float crossfadeCounter = 0.0f;
    int newTargetsReady = 0;

    // Line state.
    float dryGain = 0.0f;
    float lineFeedback[lineCount] {};
    float lowPoleState[lineCount] {};
    float highPoleState[lineCount] {};

    // Callback work buffers (interleaved stereo) and level sums.
    alignas (64) float inputWorkBuffer[2 * maxFramesPerPiece] {};
    alignas (64) float outputWorkBuffer[2 * maxFramesPerPiece] {};
    float inputLevelSum = 0.0f;
    float outputLevelSum = 0.0f;
    int32_t levelSampleCount = 0;

private:
    void computeLineCoefficients (double sampleRate, bool subtractInDouble,
                                  LineCoefficients& destination) const noexcept;
    void runReverbBlock (const float* input, float* output,
                         const ReverbParameterSource& parameters, double sampleRate) noexcept;
    void refreshTapDistances() noexcept;
    void publishDecayTime (const LineCoefficients& lines, double sampleRate) noexcept;
    void captureFadeOutDelays() noexcept;
    void readTaps (float fraction) noexcept;
    void runLineNetwork (const float* left, const float* right) noexcept;
    void processPiece (float* left, float* right, int numFrames,
                       float inputGain, float outputGain, double sampleRate,
                       std::atomic<int>& recomputeFlag,
                       const ReverbParameterSource& parameters,
                       const MeterLevelFields& meter) noexcept;

    // Where each line's taps read, in samples behind the write position:
    // incoming A, BA, B, then outgoing A, BA, B. Follows the current and
    // fade-out delays.
    int64_t tapDistance[6][lineCount] {};

    // Scratch of one block; nothing here carries over to the next block.
    // [line][sample], or [sample][line] where the name says by sample.
    alignas (64) float tapTerm[lineCount][blockFrames] {};     // density x tap A
    alignas (64) float filterInput[lineCount][blockFrames] {}; // the damping filters' input v
    alignas (64) float damped[lineCount][blockFrames] {};      // feedback short of the tap A term
    alignas (64) float filterInputBySample[blockFrames][lineCount] {};
    alignas (64) float dampedBySample[blockFrames][lineCount] {};
    alignas (64) float feedbackRows[lineCount][2 * blockFrames] {}; // see runLineNetwork
    alignas (64) float lineInput[lineCount][blockFrames] {};
    alignas (64) float accumulatorLeft[blockFrames] {};
    alignas (64) float accumulatorRight[blockFrames] {};
};
