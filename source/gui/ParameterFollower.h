#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

#include "KnownMessageThread.h"

// Keeps a control in step with one parameter, and carries the user's changes
// of the control to the parameter as the host's gestures.
//
// A change of the parameter on the message thread is shown at once. A change
// on any other thread (a host automating from its audio thread) only marks
// the follower in an atomic: that thread allocates, locks and posts nothing.
// The message thread looks at the mark on a short timer of its own and shows
// the parameter's value as it is by then.
//
// Made, used and destroyed on the message thread.
class ParameterFollower : private juce::AudioProcessorParameter::Listener,
                          private juce::Timer
{
public:
    // Called on the message thread with the parameter's value in its own range.
    using ShowFunction = std::function<void (float value)>;

    // Notes the message thread in the given record whenever it looks for the
    // parameter's changes. The undo manager may be null.
    ParameterFollower (juce::RangedAudioParameter& parameterToFollow, KnownMessageThread& messageThreadToNote,
                       juce::UndoManager* undoManagerToUse, ShowFunction showToCall);
    ~ParameterFollower() override;

    // Shows the parameter's current value now.
    void showCurrentValue();

    // The user's changes, values in the parameter's own range. A value equal
    // to the parameter's is not sent.
    void beginGesture();
    void setValueAsPartOfGesture (float value);
    void endGesture();

    // Begins a gesture, sets the value and ends the gesture (a click).
    void setValueAsCompleteGesture (float value);

    static constexpr int checkIntervalMs = 30;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;

    // Whether the value, once normalised, differs from the parameter's.
    bool differsFromParameter (float value, float& normalised) const;

    juce::RangedAudioParameter& parameter;
    KnownMessageThread& messageThread;
    juce::UndoManager* undoManager;
    ShowFunction show;
    std::atomic<bool> parameterMoved { false };

    JUCE_DECLARE_NON_COPYABLE (ParameterFollower)
};
