#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

#include "MessageThreadGate.h"

// Writes the parameters' values into the state tree on the message thread, in
// place of the framework's own timer for this. The framework's timer runs
// outside the processor's gate: a host deleting the processor on a worker
// could free the state while that timer was writing it. This one writes
// through the gate, so a write in progress ends before the processor goes.
// Made first thing in the processor's constructor, on any thread; released on
// the message thread with the processor's other timers.
class StateTreeFlush : private juce::Timer
{
public:
    StateTreeFlush (juce::AudioProcessorValueTreeState& stateToFlush, std::shared_ptr<MessageThreadGate> gateToUse);
    ~StateTreeFlush() override;

    // As often as the framework looks when nothing changes.
    static constexpr int intervalMs = 100;

private:
    void timerCallback() override;

    juce::AudioProcessorValueTreeState& valueTreeState;
    const std::shared_ptr<MessageThreadGate> gate;

    JUCE_DECLARE_NON_COPYABLE (StateTreeFlush)
};
