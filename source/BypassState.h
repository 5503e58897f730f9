#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "KnownMessageThread.h"

// Mirrors the bypass button's toggle state into an atomic that the audio thread
// can read, and keeps the button in step with the host's "bypass" parameter.
//
// The audio path follows the button, whose toggle state belongs to the message
// thread. Every way the toggle state can change (a click, a state change with or
// without notification, a direct write to its value) refreshes the mirror. When
// the "bypass" parameter changes on the message thread the button follows at
// once; a change on any other thread (a host's audio thread) only raises a
// flag, which the message thread looks at on a short timer of its own, so that
// thread allocates, locks and posts nothing. While an editor is open its
// attachment keeps the button in step as well.
//
// The button is made on the message thread, possibly after this object: until
// it is attached the audio path follows the parameter, whose state the button
// takes when it is attached.
class BypassState : private juce::Button::Listener,
                    private juce::Value::Listener,
                    private juce::AudioProcessorParameter::Listener,
                    private juce::Timer
{
public:
    // Notes the message thread in the given record whenever it looks for the
    // parameter's changes.
    BypassState (juce::AudioParameterBool& parameterToFollow, KnownMessageThread& messageThreadToNote);
    ~BypassState() override;

    // Message thread only: watches the button from now on, brings it in step
    // with the parameter and starts looking for the parameter's changes.
    void attachButton (juce::Button& buttonToWatch);

    // True while the button's toggle-state text is exactly "0" (before the
    // button is attached: while the parameter is off): the effect processes.
    bool isProcessing() const noexcept
    {
        if (buttonAttached.load (std::memory_order_acquire))
            return processing.load (std::memory_order_relaxed);

        return ! parameter.get();
    }

    // Re-reads the button's toggle state; message thread only.
    void refresh();

    static constexpr int parameterCheckIntervalMs = 30;

private:
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;
    void valueChanged (juce::Value&) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;

    // Message thread only: the button takes the parameter's state.
    void followParameter();

    juce::AudioParameterBool& parameter;
    KnownMessageThread& messageThread;
    juce::Button* button = nullptr;
    juce::Value toggleState;
    std::atomic<bool> processing { true };
    std::atomic<bool> buttonAttached { false };
    std::atomic<bool> parameterMoved { false };

    JUCE_DECLARE_NON_COPYABLE (BypassState)
};
