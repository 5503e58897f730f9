#include "TimeLimitedWebRequest.h"

#include <atomic>
#include <thread>

TimeLimitedWebRequest::Reply TimeLimitedWebRequest::get (const juce::URL& address, int connectionTimeoutMs,
                                                         int timeLimitMs, size_t maximumBytes)
{
    juce::WebInputStream stream (address, false);
    stream.withConnectionTimeout (juce::jmax (1, juce::jmin (connectionTimeoutMs, timeLimitMs)))
          .withNumRedirectsToFollow (5);

    Reply reply;
    std::atomic<bool> cancelled { false };
    juce::WaitableEvent finished;

    // The network calls block for as long as the server lets them; they run
    // on a worker, so that this thread can cancel them at the time limit.
    std::thread worker ([&]
    {
        if (stream.connect (nullptr))
        {
            reply.statusCode = stream.getStatusCode();
            bool tooLong = false;
            char chunk[4096];

            for (;;)
            {
                const int bytesRead = stream.read (chunk, (int) sizeof (chunk));
                if (bytesRead <= 0)
                    break;

                if (reply.body.getSize() + (size_t) bytesRead > maximumBytes)
                {
                    tooLong = true;
                    break;
                }

                reply.body.append (chunk, (size_t) bytesRead);
            }

            reply.complete = ! tooLong && ! stream.isError();
        }

        finished.signal();
    });

    if (! finished.wait (juce::jmax (0, timeLimitMs)))
    {
        cancelled = true;
        stream.cancel();
    }

    worker.join();

    if (cancelled)
        reply.complete = false;

    return reply;
}
