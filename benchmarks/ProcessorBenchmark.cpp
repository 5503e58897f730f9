// Cost of the block callback: one second of stereo 48 kHz audio per iteration,
// at several host buffer sizes, with and without a running tap crossfade, and
// while a tail decays into silence for a minute after the input stops. Also
// the processor's resident memory after construction and after a minute of
// audio.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(_WIN32)
 #include <windows.h>
 #include <psapi.h>
#endif

#include "ParameterValueSource.h"
#include "PluginProcessor.h"
#include "SecondOfAudio.h"
#include "TemporaryHome.h"

namespace
{
    constexpr double sampleRate = SecondOfAudio::sampleRate;
    constexpr int framesPerSecond = SecondOfAudio::framesPerSecond;

    std::unique_ptr<PluginProcessor> makeProcessor (int bufferSize)
    {
        auto processor = std::make_unique<PluginProcessor>();
        processor->setRateAndBufferSizeDetails (sampleRate, bufferSize);
        return processor;
    }

    // One second of audio; with keepCrossfading a recompute is asked for
    // before every buffer, so each crossfade is followed at once by the next.
    void processOneSecond (PluginProcessor& processor, juce::AudioBuffer<float>& buffer,
                           const juce::AudioBuffer<float>& source, bool withInput, bool keepCrossfading)
    {
        SecondOfAudio::process (processor, buffer, source, withInput, [&]
        {
            if (keepCrossfading)
                processor.recomputeFlag = 1;
        });
    }

    juce::AudioBuffer<float> noiseSource() { return SecondOfAudio::noiseSource(); }

    double residentMegabytes()
    {
       #if defined(_WIN32)
        PROCESS_MEMORY_COUNTERS counters {};
        if (::GetProcessMemoryInfo (::GetCurrentProcess(), &counters, sizeof (counters)))
            return static_cast<double> (counters.WorkingSetSize) / (1024.0 * 1024.0);

        return 0.0;
       #else
        std::ifstream status ("/proc/self/status");

        for (std::string line; std::getline (status, line);)
            if (line.rfind ("VmRSS:", 0) == 0)
                return std::atof (line.c_str() + 6) / 1024.0;

        return 0.0;
       #endif
    }

    void liveAudio (benchmark::State& state, bool crossfading)
    {
        const int bufferSize = static_cast<int> (state.range (0));
        const auto processor = makeProcessor (bufferSize);
        const auto source = noiseSource();
        juce::AudioBuffer<float> buffer (2, bufferSize);

        // Past the first crossfade before measuring.
        processOneSecond (*processor, buffer, source, true, false);

        for (auto _ : state)
            processOneSecond (*processor, buffer, source, true, crossfading);

        state.counters["crossfading"] = processor->reverbEngine->crossfadeCounter > 0.0f ? 1 : 0;
    }
}

static void BM_LiveSecond (benchmark::State& state)        { liveAudio (state, false); }
static void BM_CrossfadingSecond (benchmark::State& state) { liveAudio (state, true); }

// A processor that has just heard two seconds of noise, and its buffer.
struct RingingProcessor
{
    explicit RingingProcessor (int bufferSize)
        : processor (makeProcessor (bufferSize)), buffer (2, bufferSize)
    {
        const auto source = noiseSource();
        processOneSecond (*processor, buffer, source, true, false);
        processOneSecond (*processor, buffer, source, true, false);
    }

    std::unique_ptr<PluginProcessor> processor;
    juce::AudioBuffer<float> buffer;
};

// Sixty iterations: the sixty seconds after the input stops.
static void BM_TailSecond (benchmark::State& state)
{
    RingingProcessor ringing (static_cast<int> (state.range (0)));
    const juce::AudioBuffer<float> unused;

    for (auto _ : state)
        processOneSecond (*ringing.processor, ringing.buffer, unused, false, false);
}

// The same tail through the engine alone, without the callback's flush of
// denormal numbers to zero: what the flush saves while the tail dies away.
static void BM_TailSecondWithoutFlushToZero (benchmark::State& state)
{
    const int bufferSize = static_cast<int> (state.range (0));
    RingingProcessor ringing (bufferSize);
    auto& p = *ringing.processor;
    auto& buffer = ringing.buffer;
    const ParameterValueSource parameters (*p.preDelayParameter, *p.sizeParameter, *p.densityParameter,
                                           *p.decayParameter, *p.mixParameter);
    const MeterLevelFields meter { p.roundMeter->inputLevel, p.roundMeter->previousInputLevel,
                                   p.roundMeter->outputLevel, p.roundMeter->previousOutputLevel };

    for (auto _ : state)
    {
        for (int done = 0; done < framesPerSecond; done += bufferSize)
        {
            const int frames = std::min (bufferSize, framesPerSecond - done);
            buffer.clear();
            p.reverbEngine->processFrames (buffer.getWritePointer (0), buffer.getWritePointer (1), frames,
                                           1.0f, 1.0f, sampleRate, p.recomputeFlag, parameters, meter);
        }
    }
}

static void BM_ResidentMemory (benchmark::State& state)
{
    for (auto _ : state)
    {
        const double before = residentMegabytes();
        const auto processor = makeProcessor (512);
        const double constructed = residentMegabytes();

        const auto source = noiseSource();
        juce::AudioBuffer<float> buffer (2, 512);
        for (int second = 0; second < 60; ++second)
            processOneSecond (*processor, buffer, source, second < 30, false);

        state.counters["process_MB_before"] = before;
        state.counters["processor_MB_after_construction"] = constructed - before;
        state.counters["processor_MB_after_60s"] = residentMegabytes() - before;
    }
}

BENCHMARK (BM_LiveSecond)->Arg (32)->Arg (256)->Arg (4096)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CrossfadingSecond)->Arg (32)->Arg (256)->Arg (4096)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_TailSecond)->Arg (32)->Arg (256)->Arg (4096)->Iterations (60)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_TailSecondWithoutFlushToZero)->Arg (256)->Iterations (60)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ResidentMemory)->Iterations (1)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
   #if ! defined(_WIN32)
    // The processor reads and writes below the user's application-data
    // folder, the editor below the system's configuration folder; measure in
    // a home folder of our own that holds both, removed at the end. (Windows
    // answers those folders from the user's profile: there it uses the
    // user's own, as the plug-in does.)
    useTemporaryHome ("kestrova-benchmark-home");
   #endif

    const juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
