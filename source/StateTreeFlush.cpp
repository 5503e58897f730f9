#include "StateTreeFlush.h"

namespace
{
    // The state's timer is a private base of the framework's class; an
    // explicit conversion reaches it all the same.
    juce::Timer& frameworkTimerOf (juce::AudioProcessorValueTreeState& state)
    {
        return (juce::Timer&) state; // NOLINT: the base is private
    }
}

StateTreeFlush::StateTreeFlush (juce::AudioProcessorValueTreeState& stateToFlush, std::shared_ptr<MessageThreadGate> gateToUse)
    : valueTreeState (stateToFlush),
      gate (std::move (gateToUse))
{
    frameworkTimerOf (valueTreeState).stopTimer();
    startTimer (intervalMs);
}

StateTreeFlush::~StateTreeFlush()
{
    stopTimer();
}

void StateTreeFlush::timerCallback()
{
    gate->runIfOpen ([this]
    {
        // Stopped here too: on the message thread no call of the framework's
        // timer can be running while this one runs, so none is left after.
        frameworkTimerOf (valueTreeState).stopTimer();

        // Taking a copy writes every changed value into the tree first.
        valueTreeState.copyState();
    });
}
