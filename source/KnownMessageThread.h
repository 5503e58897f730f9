#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

// Tells whether the calling thread is the message thread without taking a
// lock on any other thread. The framework's own check takes a lock, which a
// host's audio thread must not. The owner notes the message thread whenever it
// runs there; a thread that is not the one last noted is not the message
// thread. The message thread can move (a plug-in wrapper may hand it from the
// thread that loaded the module to a thread of its own, or to the host's), so
// the thread last noted is asked the framework's check as well.
class KnownMessageThread
{
public:
    KnownMessageThread();

    // Notes the calling thread when it is the message thread; any thread but
    // the audio thread (this one takes the framework's lock).
    void noteIfMessageThread();

    // Any thread; a thread other than the one last noted takes no lock.
    bool isCurrentThread() const noexcept
    {
        if (thread.load (std::memory_order_acquire) != juce::Thread::getCurrentThreadId())
            return false;

        return juce::MessageManager::existsAndIsCurrentThread();
    }

private:
    std::atomic<juce::Thread::ThreadID> thread { nullptr };

    JUCE_DECLARE_NON_COPYABLE (KnownMessageThread)
};
