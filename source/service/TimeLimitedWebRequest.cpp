#include "TimeLimitedWebRequest.h"

#include <memory>
#include <thread>

namespace
{
    // How long a cancelled request may take to notice it before the caller
    // goes on without it.
    constexpr int cancellationGraceMs = 2000;

    // Everything the worker touches. It is shared, so that a worker whose
    // network call ignores the cancellation can be left to end on its own.
    struct Exchange
    {
        explicit Exchange (const juce::URL& address) : stream (address, false) {}

        juce::WebInputStream stream;
        TimeLimitedWebRequest::Reply reply;
        juce::WaitableEvent finished;
    };

    void run (Exchange& exchange, size_t maximumBytes)
    {
        auto& stream = exchange.stream;
        auto& reply = exchange.reply;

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

        exchange.finished.signal();
    }
}

TimeLimitedWebRequest::Reply TimeLimitedWebRequest::get (const juce::URL& address, int connectionTimeoutMs,
                                                         int timeLimitMs, size_t maximumBytes)
{
    auto exchange = std::make_shared<Exchange> (address);
    exchange->stream.withConnectionTimeout (juce::jmax (1, juce::jmin (connectionTimeoutMs, timeLimitMs)))
                    .withNumRedirectsToFollow (5);

    // The network calls block for as long as the server lets them; they run
    // on a worker, so that this thread can cancel them at the time limit.
    std::thread worker ([exchange, maximumBytes] { run (*exchange, maximumBytes); });

    if (exchange->finished.wait (juce::jmax (0, timeLimitMs)))
    {
        worker.join();
        return exchange->reply;
    }

    exchange->stream.cancel();

    // Cancelling ends the blocked call on Linux within a second and on
    // Windows at once. A network layer that ignores it is not waited for.
    if (exchange->finished.wait (cancellationGraceMs))
        worker.join();
    else
        worker.detach();

    return {};
}
