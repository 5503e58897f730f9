/*
 * Each posted function holds a shared pointer to the gate, so the gate lives until every pending
 * message is gone. close() takes the same mutex that runIfOpen holds while it runs.
 */
#include "MessageThreadGate.h"

#include <juce_events/juce_events.h>

std::shared_ptr<MessageThreadGate> MessageThreadGate::create()
{
    return std::shared_ptr<MessageThreadGate> (new MessageThreadGate());
}

void MessageThreadGate::post (std::function<void()> function)
{
    juce::MessageManager::callAsync ([gate = shared_from_this(), function = std::move (function)]
    {
        gate->runIfOpen (function);
    });
}

void MessageThreadGate::close()
{
    const std::lock_guard<std::mutex> lock (mutex);
    open = false;
}
