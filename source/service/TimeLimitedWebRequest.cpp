#include "TimeLimitedWebRequest.h"

#include "DetachedModuleThread.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#if ! JUCE_WINDOWS
 #include <netdb.h>
 #include <sys/socket.h>
#endif

namespace
{
    using Clock = std::chrono::steady_clock;

    // Everything the request uses, shared by the caller and the threads that
    // run and cancel the request: whichever ends last frees it, so a request
    // the caller no longer waits for runs on to its end on its own. It holds
    // no framework object of its own but while the stream is open (a request
    // left running at exit is then no leaked object), and the stream is made,
    // cancelled and destroyed only on those threads.
    struct Exchange
    {
        Exchange (const juce::URL& url, int connectionTimeout, int timeLimitMs, size_t maximum)
            : address (url.toString (true)),
              connectionTimeoutMs (juce::jmax (1, juce::jmin (connectionTimeout, timeLimitMs))),
              maximumBytes (maximum),
              deadline (Clock::now() + std::chrono::milliseconds (juce::jmax (0, timeLimitMs)))
        {
        }

        const juce::String address;
        const int connectionTimeoutMs;
        const size_t maximumBytes;
        const Clock::time_point deadline;

        std::mutex resultMutex;
        std::condition_variable resultArrived;
        bool finished = false;
        bool complete = false;
        int statusCode = 0;
        std::string body;

        std::mutex streamMutex;
        std::unique_ptr<juce::WebInputStream> stream;   // set and reset by the request's thread only
        bool cancelled = false;
    };

   #if ! JUCE_WINDOWS
    // Looks the server's name up once before the framework's stream does.
    // A name server that does not answer holds the look-up for half a
    // minute, and the stream's clean-up, its cancellation included, waits
    // for a look-up of its own that is still running: held here, the wait
    // ties up no stream (and none of the framework's network locks). The
    // result is only a wait: the stream looks the name up again (through a
    // proxy, perhaps), whatever this found.
    void waitForNameLookUp (const juce::String& address)
    {
        const auto host = juce::URL (address).getDomain();
        if (host.isEmpty())
            return;

        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;

        if (::getaddrinfo (host.toRawUTF8(), nullptr, &hints, &found) == 0)
            ::freeaddrinfo (found);
    }
   #endif

    void runRequest (Exchange& exchange)
    {
       #if ! JUCE_WINDOWS
        waitForNameLookUp (exchange.address);
       #endif

        bool complete = false;
        int statusCode = 0;
        std::string body;
        juce::WebInputStream* stream = nullptr;

        {
            const std::lock_guard<std::mutex> lock (exchange.streamMutex);

            if (! exchange.cancelled && Clock::now() < exchange.deadline)
            {
                exchange.stream = std::make_unique<juce::WebInputStream> (juce::URL (exchange.address), false);
                exchange.stream->withConnectionTimeout (exchange.connectionTimeoutMs)
                                .withNumRedirectsToFollow (5);
                stream = exchange.stream.get();
            }
        }

        if (stream != nullptr && stream->connect (nullptr))
        {
            statusCode = stream->getStatusCode();
            bool tooLong = false;
            char chunk[4096];

            for (;;)
            {
                const int bytesRead = stream->read (chunk, (int) sizeof (chunk));
                if (bytesRead <= 0)
                    break;

                if (body.size() + (size_t) bytesRead > exchange.maximumBytes)
                {
                    tooLong = true;
                    break;
                }

                body.append (chunk, (size_t) bytesRead);
            }

            complete = ! tooLong && ! stream->isError();
        }

        {
            const std::lock_guard<std::mutex> lock (exchange.resultMutex);
            exchange.finished = true;
            exchange.complete = complete;
            exchange.statusCode = statusCode;
            exchange.body = std::move (body);
        }

        exchange.resultArrived.notify_all();

        // The clean-up may wait for the network layer; nobody waits for it.
        const std::lock_guard<std::mutex> lock (exchange.streamMutex);
        exchange.stream.reset();
    }

    // Ends a request that ran out of time. The framework's cancellation can
    // block (until a look-up still running ends), so it never runs on the
    // caller's thread.
    void cancelRequest (Exchange& exchange)
    {
        const std::lock_guard<std::mutex> lock (exchange.streamMutex);
        exchange.cancelled = true;

        if (exchange.stream != nullptr)
            exchange.stream->cancel();
    }
}

TimeLimitedWebRequest::Reply TimeLimitedWebRequest::get (const juce::URL& address, int connectionTimeoutMs,
                                                         int timeLimitMs, size_t maximumBytes)
{
    auto exchange = std::make_shared<Exchange> (address, connectionTimeoutMs, timeLimitMs, maximumBytes);

    // The network calls block for as long as the server and the name look-up
    // let them; they run on a thread of their own, and this one waits for
    // them only until the time limit.
    if (! DetachedModuleThread::start ([exchange] { runRequest (*exchange); }))
        return {};

    std::unique_lock<std::mutex> lock (exchange->resultMutex);

    if (! exchange->resultArrived.wait_until (lock, exchange->deadline, [&] { return exchange->finished; }))
    {
        lock.unlock();

        // A request that cannot be cancelled ends on its own time-outs.
        DetachedModuleThread::start ([exchange] { cancelRequest (*exchange); });
        return {};
    }

    Reply reply;
    reply.complete = exchange->complete;
    reply.statusCode = exchange->statusCode;
    reply.body.append (exchange->body.data(), exchange->body.size());
    return reply;
}
