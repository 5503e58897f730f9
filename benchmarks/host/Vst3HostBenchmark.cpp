// Cost of the VST3 as a host sees it: one second of stereo 48 kHz noise per
// iteration through the framework's VST3 hosting, host buffer after host
// buffer. Compare with BM_LiveSecond of the processor benchmark, which calls
// the processor directly with the same input.

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "SecondOfAudio.h"

namespace
{
    constexpr double sampleRate = SecondOfAudio::sampleRate;

    // The bundle folder: <bundle>/Contents/<architecture>/<binary>.
    juce::File vst3Bundle()
    {
        return juce::File (KESTROVA_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }
}

static void BM_Vst3LiveSecond (benchmark::State& state)
{
    const int bufferSize = static_cast<int> (state.range (0));

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, vst3Bundle().getFullPathName());
    if (found.isEmpty())
    {
        state.SkipWithError ("the VST3 did not load");
        return;
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, bufferSize, error);
    if (instance == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    instance->prepareToPlay (sampleRate, bufferSize);

    const auto source = SecondOfAudio::noiseSource();
    juce::AudioBuffer<float> buffer (2, bufferSize);
    const auto nothing = [] {};

    // Past the first crossfade before measuring.
    SecondOfAudio::process (*instance, buffer, source, true, nothing);

    for (auto _ : state)
        SecondOfAudio::process (*instance, buffer, source, true, nothing);

    instance->releaseResources();
}

BENCHMARK (BM_Vst3LiveSecond)->Arg (256)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
