/*
 * Keeps the bypass button mirroring the parameter. Once a button is attached, a change heard on
 * the message thread updates it at once; otherwise a flag is raised, which the gated timer clears
 * and acts on. The destructor stops the timer before it stops listening.
 */
#include "BypassState.h"

#include <utility>

BypassState::BypassState (juce::AudioParameterBool& parameterToFollow, KnownMessageThread& messageThreadToNote,
                          std::shared_ptr<MessageThreadGate> gateToUse)
    : parameter (parameterToFollow),
      messageThread (messageThreadToNote),
      gate (std::move (gateToUse))
{
    parameter.addListener (this);
}

BypassState::~BypassState()
{
    stopTimer();
    detachFromParameter();
}

void BypassState::detachFromParameter()
{
    if (std::exchange (listening, false))
        parameter.removeListener (this);
}

void BypassState::attachButton (juce::Button& buttonToShowTheParameter)
{
    jassert (button == nullptr);
    button = &buttonToShowTheParameter;

    followParameter();
    // Set after button is assigned, so a listener that reads true on the message thread finds the
    // button in place.
    buttonAttached.store (true, std::memory_order_release);
    startTimer (parameterCheckIntervalMs);
}

void BypassState::parameterValueChanged (int, float)
{
    if (buttonAttached.load (std::memory_order_acquire) && messageThread.isCurrentThread())
        followParameter();
    else
        parameterMoved.store (true, std::memory_order_release);
}

void BypassState::timerCallback()
{
    gate->runIfOpen ([this]
    {
        messageThread.noteIfMessageThread();

        // Cleared before following, so a change arriving meanwhile raises the flag again for the
        // next tick.
        if (parameterMoved.exchange (false, std::memory_order_acq_rel))
            followParameter();
    });
}

void BypassState::followParameter()
{
    // A mirror of the parameter, not a click: nothing that listens for clicks
    // (the editor's attachment) hears of it.
    button->setToggleState (parameter.get(), juce::dontSendNotification);
}
