#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

// Tells, without taking a lock, whether the calling thread is the message
// thread as last seen from the message thread itself. The framework's own
// check takes a lock, which a host's audio thread must not. The message
// thread can change (a plug-in wrapper may hand it to the host's thread), so
// the owner notes it again whenever it runs there; until the first note no
// thread counts as the message thread.
class KnownMessageThread
{
public:
    KnownMessageThread();

    // Notes the calling thread when it is the message thread; any thread but
    // the audio thread (this one takes the framework's lock).
    void noteIfMessageThread();

    // Any thread; takes no lock.
    bool isCurrentThread() const noexcept
    {
        return thread.load (std::memory_order_acquire) == juce::Thread::getCurrentThreadId();
    }

private:
    std::atomic<juce::Thread::ThreadID> thread { nullptr };

    JUCE_DECLARE_NON_COPYABLE (KnownMessageThread)
};
