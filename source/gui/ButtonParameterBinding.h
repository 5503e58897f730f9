#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterFollower.h"

// Binds a toggle button to an on/off parameter both ways: the button's toggle
// state follows the parameter (see ParameterFollower for changes made on
// other threads), and a click reaches the host as one complete gesture.
//
// Made, used and destroyed on the message thread, before the button goes.
class ButtonParameterBinding : private juce::Button::Listener
{
public:
    ButtonParameterBinding (juce::RangedAudioParameter& parameter, juce::Button& buttonToBind,
                            KnownMessageThread& messageThread, juce::UndoManager* undoManager = nullptr);
    ~ButtonParameterBinding() override;

private:
    void buttonClicked (juce::Button*) override;

    void showValue (float value);

    juce::Button& button;
    ParameterFollower follower;

    // Set while the button is being set to the parameter's state, whose
    // change must not go back to the parameter.
    bool showingParameter = false;

    JUCE_DECLARE_NON_COPYABLE (ButtonParameterBinding)
};
