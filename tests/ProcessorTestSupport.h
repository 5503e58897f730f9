/*
 * Header-only helpers that tests use to build a PluginProcessor, feed it buffers and compare the
 * results bit for bit. makeProcessor optionally sets a rate, noise and silence make inputs, and
 * process runs one block. allFinite and the same* functions check the outputs, and setBypass
 * switches bypass through the parameter as a host does.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "PluginProcessor.h"

// Small helpers for driving a processor the way a host does.
namespace ProcessorTestSupport
{
    // A processor with the given sample rate in force (none for 0).
    inline std::unique_ptr<PluginProcessor> makeProcessor (double sampleRate = 44100.0)
    {
        auto processor = std::make_unique<PluginProcessor>();

        // A rate of 0 or below skips setRateAndBufferSizeDetails and leaves what the constructor
        // set. Any positive rate comes with a 512-sample block.
        if (sampleRate > 0.0)
            processor->setRateAndBufferSizeDetails (sampleRate, 512);

        return processor;
    }

    inline void process (PluginProcessor& processor, juce::AudioBuffer<float>& buffer)
    {
        // A fresh, empty MIDI buffer is used on each call, because the audio is all that is being
        // driven.
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    // Uniform noise in [-amplitude, amplitude), the same for the same seed.
    inline juce::AudioBuffer<float> noise (int channels, int frames, int64_t seed, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> buffer (channels, frames);
        juce::Random random (seed);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);

        return buffer;
    }

    inline juce::AudioBuffer<float> silence (int channels, int frames)
    {
        juce::AudioBuffer<float> buffer (channels, frames);
        // A new AudioBuffer's samples are not zeroed, so clear is what makes it silent.
        buffer.clear();
        return buffer;
    }

    inline bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    inline bool sameBits (const float* a, const float* b, int count)
    {
        // memcmp compares exact bit patterns, unlike ==. NaNs with equal bits match, and 0.0
        // against -0.0 differ. count must be zero or more.
        return std::memcmp (a, b, sizeof (float) * static_cast<size_t> (count)) == 0;
    }

    inline bool sameChannel (const juce::AudioBuffer<float>& a, int channelA,
                             const juce::AudioBuffer<float>& b, int channelB)
    {
        // Unequal lengths fail first, so memcmp never reads past the end of the shorter channel.
        return a.getNumSamples() == b.getNumSamples()
            && sameBits (a.getReadPointer (channelA), b.getReadPointer (channelB), a.getNumSamples());
    }

    inline bool sameBuffer (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // Channel counts must match. Channels are then compared pairwise in order, stopping at the
        // first difference.
        if (a.getNumChannels() != b.getNumChannels())
            return false;

        for (int c = 0; c < a.getNumChannels(); ++c)
            if (! sameChannel (a, c, b, c))
                return false;

        return true;
    }

    // Switches bypass through its parameter, as a host or the editor's button does.
    inline void setBypass (PluginProcessor& processor, bool on)
    {
        processor.bypassParameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }
}
