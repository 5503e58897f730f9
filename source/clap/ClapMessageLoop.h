#pragma once

#include <juce_events/juce_events.h>

#include <memory>

#include "ClapAbi.h"

// Drives JUCE's message loop inside a CLAP host; one is shared by all plug-in
// instances of the process (hold it through a juce::SharedResourcePointer).
//
// On Linux, JUCE dispatches its messages and window events from file
// descriptors. A host offering "clap.posix-fd-support" gets those descriptors
// and calls back when one is readable; a host offering only
// "clap.timer-support" gets a timer at which pending events are dispatched.
// Either way the host's main thread becomes JUCE's message thread, so the
// processor and the editor live on it. A host offering neither gets what JUCE's
// own Linux plug-in wrappers do without a host run loop: JUCE's background
// message thread, with calls from the host's main thread taking the message
// manager lock. Several instances share the first host that can drive the loop;
// when it goes, the next one takes over.
//
// On other systems the host's window messages drive JUCE, and this does nothing.
class ClapMessageLoop
{
public:
    ClapMessageLoop();
    ~ClapMessageLoop();

    // Main thread. Every plug-in instance joins after creating JUCE's
    // initialiser and leaves before releasing it; owner identifies it.
    void join (const void* owner, const Clap::Host& host);
    void leave (const void* owner);

    // True when the host's main thread dispatches JUCE's messages.
    bool isDrivenByHost() const noexcept;

    // The host's callbacks, forwarded by the instance that received them.
    void onFd (int fd);
    void onTimer (const void* owner, Clap::Id timerId);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (ClapMessageLoop)
};
