#include "BypassState.h"

BypassState::BypassState (juce::AudioParameterBool& parameterToFollow, KnownMessageThread& messageThreadToNote)
    : parameter (parameterToFollow),
      messageThread (messageThreadToNote)
{
    parameter.addListener (this);
}

BypassState::~BypassState()
{
    stopTimer();
    parameter.removeListener (this);

    if (button != nullptr)
    {
        button->removeListener (this);
        toggleState.removeListener (this);
    }
}

void BypassState::attachButton (juce::Button& buttonToWatch)
{
    jassert (button == nullptr);
    button = &buttonToWatch;

    toggleState.referTo (button->getToggleStateValue());
    toggleState.addListener (this);
    button->addListener (this);

    followParameter();
    buttonAttached.store (true, std::memory_order_release);
    startTimer (parameterCheckIntervalMs);
}

void BypassState::refresh()
{
    if (button != nullptr)
        processing.store (button->getToggleStateValue().toString() == "0", std::memory_order_relaxed);
}

void BypassState::buttonClicked (juce::Button*)      { refresh(); }
void BypassState::buttonStateChanged (juce::Button*) { refresh(); }
void BypassState::valueChanged (juce::Value&)        { refresh(); }

void BypassState::parameterValueChanged (int, float)
{
    if (buttonAttached.load (std::memory_order_acquire) && messageThread.isCurrentThread())
        followParameter();
    else
        parameterMoved.store (true, std::memory_order_release);
}

void BypassState::timerCallback()
{
    messageThread.noteIfMessageThread();

    if (parameterMoved.exchange (false, std::memory_order_acq_rel))
        followParameter();
}

void BypassState::followParameter()
{
    const bool bypassed = parameter.get();

    if (button->getToggleState() != bypassed)
        button->setToggleState (bypassed, juce::sendNotificationSync);

    refresh();
}
