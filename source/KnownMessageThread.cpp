/*
 * Notes the message thread at construction, and again whenever the owner asks from it.
 */
#include "KnownMessageThread.h"

KnownMessageThread::KnownMessageThread()
{
    noteIfMessageThread();
}

void KnownMessageThread::noteIfMessageThread()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        thread.store (juce::Thread::getCurrentThreadId(), std::memory_order_release);
}
