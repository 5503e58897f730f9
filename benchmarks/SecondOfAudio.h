#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

namespace SecondOfAudio
{
    constexpr double sampleRate = 48000.0;
    constexpr int framesPerSecond = 48000;

    // One second of stereo audio, host buffer after host buffer. With input the
    // source is copied in fresh each buffer; without, the buffer is cleared
    // each time. beforeBlock runs before every buffer.
    template <typename BeforeBlock>
    void process (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                  const juce::AudioBuffer<float>& source, bool withInput, BeforeBlock&& beforeBlock)
    {
        juce::MidiBuffer midi;
        const int bufferSize = buffer.getNumSamples();

        for (int done = 0; done < framesPerSecond; done += bufferSize)
        {
            // The last buffer of the second may be shorter.
            const int frames = std::min (bufferSize, framesPerSecond - done);
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, frames);

            for (int c = 0; c < 2; ++c)
            {
                if (withInput)
                    piece.copyFrom (c, 0, source, c, done, frames);
                else
                    piece.clear (c, 0, frames);
            }

            beforeBlock();
            processor.processBlock (piece, midi);
        }
    }

    // Noise at -10 dBFS peak, the same on every run.
    inline juce::AudioBuffer<float> noiseSource()
    {
        juce::AudioBuffer<float> source (2, framesPerSecond);
        juce::Random random (42);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.3f);

        return source;
    }
}
