// Cost of the VST3 as a host sees it: one second of stereo 48 kHz noise per
// iteration through the framework's VST3 hosting, host buffer after host
// buffer. Compare with BM_LiveSecond of the processor benchmark, which calls
// the processor directly with the same input.

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int framesPerSecond = 48000;

    // The bundle folder: <bundle>/Contents/<architecture>/<binary>.
    juce::File vst3Bundle()
    {
        return juce::File (KESTROVA_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    void processOneSecond (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer,
                           const juce::AudioBuffer<float>& source)
    {
        juce::MidiBuffer midi;
        const int bufferSize = buffer.getNumSamples();

        for (int done = 0; done < framesPerSecond; done += bufferSize)
        {
            const int frames = std::min (bufferSize, framesPerSecond - done);
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, frames);

            for (int c = 0; c < 2; ++c)
                piece.copyFrom (c, 0, source, c, done, frames);

            instance.processBlock (piece, midi);
        }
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

    juce::AudioBuffer<float> source (2, framesPerSecond);
    juce::Random random (42);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.3f);

    juce::AudioBuffer<float> buffer (2, bufferSize);

    // Past the first crossfade before measuring.
    processOneSecond (*instance, buffer, source);

    for (auto _ : state)
        processOneSecond (*instance, buffer, source);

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
