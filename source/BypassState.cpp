#include "BypassState.h"

BypassState::BypassState (juce::Button& buttonToWatch, juce::AudioParameterBool& parameterToFollow)
    : button (buttonToWatch),
      parameter (parameterToFollow)
{
    toggleState.referTo (button.getToggleStateValue());
    toggleState.addListener (this);
    button.addListener (this);
    parameter.addListener (this);
    refresh();
}

BypassState::~BypassState()
{
    cancelPendingUpdate();
    parameter.removeListener (this);
    button.removeListener (this);
    toggleState.removeListener (this);
}

void BypassState::refresh()
{
    processing.store (button.getToggleStateValue().toString() == "0", std::memory_order_relaxed);
}

void BypassState::buttonClicked (juce::Button*)      { refresh(); }
void BypassState::buttonStateChanged (juce::Button*) { refresh(); }
void BypassState::valueChanged (juce::Value&)        { refresh(); }

void BypassState::parameterValueChanged (int, float)
{
    // May run on the audio thread: hand the work to the message thread.
    triggerAsyncUpdate();
}

void BypassState::handleAsyncUpdate()
{
    const bool bypassed = parameter.get();

    if (button.getToggleState() != bypassed)
        button.setToggleState (bypassed, juce::sendNotificationSync);

    refresh();
}
