/*
 * Each getter reads its parameter afresh on every call, so it returns the parameter's value at
 * that moment and not a snapshot taken at construction. The processor builds one of these for each
 * audio block from its parameter pointers.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ReverbParameterSource.h"

// Reads the reverb's parameters from the processor's float parameters through
// their atomic value accessors. Cheap to make; holds no state of its own.
class ParameterValueSource final : public ReverbParameterSource
{
public:
    // Binds references only, so each parameter must outlive this object, which keeps no copy of
    // it.
    ParameterValueSource (const juce::AudioParameterFloat& preDelayParameter,
                          const juce::AudioParameterFloat& sizeParameter,
                          const juce::AudioParameterFloat& densityParameter,
                          const juce::AudioParameterFloat& decayParameter,
                          const juce::AudioParameterFloat& mixParameter) noexcept
        : preDelay (preDelayParameter), size (sizeParameter), density (densityParameter),
          decay (decayParameter), mix (mixParameter)
    {
    }

    float getPreDelay() const noexcept override { return preDelay.get(); }
    float getSize() const noexcept override     { return size.get(); }
    float getDensity() const noexcept override  { return density.get(); }
    float getDecay() const noexcept override    { return decay.get(); }
    float getMix() const noexcept override      { return mix.get(); }

private:
    // Because these members are references, the class can be copy-constructed but not assigned.
    const juce::AudioParameterFloat& preDelay;
    const juce::AudioParameterFloat& size;
    const juce::AudioParameterFloat& density;
    const juce::AudioParameterFloat& decay;
    const juce::AudioParameterFloat& mix;
};
