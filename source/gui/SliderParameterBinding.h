#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterFollower.h"

// Binds a slider to a parameter both ways: the slider takes the parameter's
// range, default and texts, and follows its value (see ParameterFollower for
// changes made on other threads); a drag of the slider reaches the host as
// one gesture, its begin, the values and its end.
//
// Made, used and destroyed on the message thread, before the slider goes.
class SliderParameterBinding : private juce::Slider::Listener
{
public:
    SliderParameterBinding (juce::RangedAudioParameter& parameter, juce::Slider& sliderToBind,
                            KnownMessageThread& messageThread, juce::UndoManager* undoManager = nullptr);
    ~SliderParameterBinding() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void showValue (float value);

    juce::Slider& slider;
    ParameterFollower follower;

    // Set while the slider is being moved to the parameter's value, whose
    // change must not go back to the parameter.
    bool showingParameter = false;

    JUCE_DECLARE_NON_COPYABLE (SliderParameterBinding)
};
