#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
    // The framework's own step of its message loop (its platform code).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Runs the message loop on the message thread for the given time. The
// framework's runDispatchLoopUntil exists only where modal loops are
// permitted, which the plug-in's code is built without.
inline void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    while (juce::Time::getMillisecondCounter() < end);
}
