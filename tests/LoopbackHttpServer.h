#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#if ! JUCE_WINDOWS
 #include <sys/socket.h>
#endif

// A small HTTP server on 127.0.0.1 that answers every request with one fixed
// status and body, accepts connections and never answers, sends the status
// line and headers and then trickles the body, a few bytes every 200 ms, over
// and over without end (noting when the client went away), or redirects
// (302) to the same path below the address given as the body. It records the
// request lines it received.
class LoopbackHttpServer : private juce::Thread
{
public:
    enum class Mode { answer, neverAnswer, trickle, redirect };
    using Clock = std::chrono::steady_clock;

    explicit LoopbackHttpServer (std::string bodyToSend, Mode modeToUse = Mode::answer,
                                 std::string statusToSend = "200 OK", size_t bytesPerTrickleStep = 1)
        : juce::Thread ("loopback HTTP server"),
          body (std::move (bodyToSend)),
          mode (modeToUse),
          status (std::move (statusToSend)),
          trickleStep (bytesPerTrickleStep)
    {
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LoopbackHttpServer() override
    {
        stopThread (5000);
    }

    juce::String address() const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort());
    }

    std::vector<std::string> requestLines() const
    {
        const std::lock_guard<std::mutex> lock (requestsMutex);
        return requests;
    }

    // When a client the body was trickled to closed its connection; waits
    // for that until the time given. Clock::time_point::max() if it did not.
    Clock::time_point clientGoneTime (Clock::time_point waitUntil) const
    {
        while (Clock::now() < waitUntil && clientGone.load() == Clock::time_point::max())
            juce::Thread::sleep (10);

        return clientGone.load();
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (listener.waitUntilReady (true, 50) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
            if (connection != nullptr)
                serve (*connection);
        }
    }

    void serve (juce::StreamingSocket& connection)
    {
        std::string request;
        char chunk[1024];

        while (request.find ("\r\n\r\n") == std::string::npos && ! threadShouldExit())
        {
            if (connection.waitUntilReady (true, 50) != 1)
                continue;

            const int bytesRead = connection.read (chunk, (int) sizeof (chunk), false);
            if (bytesRead <= 0)
                return;

            request.append (chunk, (size_t) bytesRead);
        }

        {
            const std::lock_guard<std::mutex> lock (requestsMutex);
            requests.push_back (request.substr (0, request.find ("\r\n")));
        }

        if (mode == Mode::neverAnswer)
        {
            while (! threadShouldExit())
                juce::Thread::sleep (20);

            return;
        }

        if (mode == Mode::trickle)
        {
            if (! send (connection, "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n"))
                return;

            for (size_t position = 0; ! threadShouldExit(); position += trickleStep)
            {
                std::string piece;
                for (size_t i = 0; i < trickleStep; ++i)
                    piece += body[(position + i) % body.size()];

                if (! send (connection, piece))
                {
                    clientGone = Clock::now();
                    return;
                }

                // A client that closes its end makes the connection readable
                // (at its end): the time is noted at once.
                char ignored[64];
                if (connection.waitUntilReady (true, 200) == 1
                    && connection.read (ignored, (int) sizeof (ignored), false) <= 0)
                {
                    clientGone = Clock::now();
                    return;
                }
            }

            return;
        }

        if (mode == Mode::redirect)
        {
            const auto path = request.substr (request.find (' ') + 1, request.find (" HTTP/") - request.find (' ') - 1);
            send (connection, "HTTP/1.1 302 Found\r\nLocation: " + body + path
                              + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }

        send (connection, "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: "
                          + std::to_string (body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }

    // False once the client has gone; never raises SIGPIPE.
    static bool send (juce::StreamingSocket& connection, const std::string& bytes)
    {
       #if JUCE_WINDOWS
        return connection.write (bytes.data(), (int) bytes.size()) == (int) bytes.size();
       #else
        return ::send (connection.getRawSocketHandle(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t) bytes.size();
       #endif
    }

    juce::StreamingSocket listener;
    const std::string body;
    const Mode mode;
    const std::string status;
    const size_t trickleStep;

    std::atomic<Clock::time_point> clientGone { Clock::time_point::max() };

    mutable std::mutex requestsMutex;
    std::vector<std::string> requests;
};
