#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Mirrors the bypass button's toggle state into an atomic that the audio thread
// can read, and keeps the button in step with the host's "bypass" parameter.
//
// The audio path follows the button, whose toggle state belongs to the message
// thread. Every way the toggle state can change (a click, a state change with or
// without notification, a direct write to its value) refreshes the mirror. When
// the "bypass" parameter changes on any thread, the button is brought in step on
// the message thread; while an editor is open its attachment does the same at once.
class BypassState : private juce::Button::Listener,
                    private juce::Value::Listener,
                    private juce::AudioProcessorParameter::Listener,
                    private juce::AsyncUpdater
{
public:
    BypassState (juce::Button& buttonToWatch, juce::AudioParameterBool& parameterToFollow);
    ~BypassState() override;

    // True while the button's toggle-state text is exactly "0": the effect processes.
    bool isProcessing() const noexcept { return processing.load (std::memory_order_relaxed); }

    // Re-reads the button's toggle state; message thread only.
    void refresh();

private:
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;
    void valueChanged (juce::Value&) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;

    juce::Button& button;
    juce::AudioParameterBool& parameter;
    juce::Value toggleState;
    std::atomic<bool> processing { false };

    JUCE_DECLARE_NON_COPYABLE (BypassState)
};
