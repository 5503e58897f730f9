#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

#include "KnownMessageThread.h"
#include "MessageThreadGate.h"

// The bypass as the audio path sees it, and the bypass button kept in step
// with the host's "bypass" parameter.
//
// The audio path reads the parameter itself at every block (its value is an
// atomic), so bypass takes effect at once whatever the message thread is
// doing. The button only shows the parameter: when the parameter changes on
// the message thread the button follows at once; a change on any other thread
// (a host's audio thread, a worker loading a project) only raises a flag,
// which the message thread looks at on a short timer of its own, so that
// thread allocates, locks and posts nothing. The button follows with or
// without an editor. A click on the button reaches the parameter through the
// editor's attachment, not through this object.
class BypassState : private juce::AudioProcessorParameter::Listener,
                    private juce::Timer
{
public:
    // Notes the message thread in the given record whenever it looks for the
    // parameter's changes; the timer does nothing once the gate is closed.
    BypassState (juce::AudioParameterBool& parameterToFollow, KnownMessageThread& messageThreadToNote,
                 std::shared_ptr<MessageThreadGate> gateToUse);
    ~BypassState() override;

    // Message thread only: brings the button in step with the parameter and
    // keeps it so from now on.
    void attachButton (juce::Button& buttonToShowTheParameter);

    // Stops listening to the parameter; the owner calls it before the
    // parameter goes, if this object may outlive it.
    void detachFromParameter();

    // Any thread, lock-free: true while the parameter is off.
    bool isProcessing() const noexcept { return ! parameter.get(); }

    static constexpr int parameterCheckIntervalMs = 30;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;

    // Message thread only: the button takes the parameter's state.
    void followParameter();

    juce::AudioParameterBool& parameter;
    KnownMessageThread& messageThread;
    const std::shared_ptr<MessageThreadGate> gate;
    juce::Button* button = nullptr;
    std::atomic<bool> buttonAttached { false };
    std::atomic<bool> parameterMoved { false };
    bool listening = true;

    JUCE_DECLARE_NON_COPYABLE (BypassState)
};
