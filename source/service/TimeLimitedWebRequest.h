#pragma once

#include <juce_core/juce_core.h>

// One HTTP GET whose whole exchange, connecting and reading the body, ends
// within a fixed time, however slowly the server answers.
class TimeLimitedWebRequest
{
public:
    struct Reply
    {
        bool complete = false;  // the whole body arrived in time and within the size limit
        int statusCode = 0;     // the final status after redirects; 0 when there was no answer
        juce::MemoryBlock body;
    };

    // Sends the request with the parameters in the address, following at
    // most five redirects, and waits for it at most timeLimitMs, whatever the
    // network does (a name look-up that hangs included); a request still
    // running then is cancelled on a thread of its own, left to end there,
    // and its reply is incomplete. The body is read up to maximumBytes; a
    // longer one leaves the reply incomplete. Blocks the calling thread.
    static Reply get (const juce::URL& address, int connectionTimeoutMs, int timeLimitMs, size_t maximumBytes);
};
