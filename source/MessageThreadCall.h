#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Runs a function once on the message thread, soon after it is made. For work
// that a thread other than the message thread must not do and must not wait
// for: the message thread may itself be waiting for that thread. Nothing runs
// once the object is gone.
class MessageThreadCall : private juce::AsyncUpdater
{
public:
    explicit MessageThreadCall (std::function<void()> functionToCall);
    ~MessageThreadCall() override;

private:
    void handleAsyncUpdate() override;

    std::function<void()> function;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadCall)
};
