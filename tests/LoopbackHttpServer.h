#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <string>
#include <vector>

#if ! JUCE_WINDOWS
 #include <sys/socket.h>
#endif

// A small HTTP server on 127.0.0.1 that answers every request with one fixed
// status and body, accepts connections and never answers, or sends the
// status line and headers and then trickles the body, a few bytes every
// 200 ms, over and over without end. It records the request lines it received.
class LoopbackHttpServer : private juce::Thread
{
public:
    enum class Mode { answer, neverAnswer, trickle };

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
                    return;

                juce::Thread::sleep (200);
            }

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

    mutable std::mutex requestsMutex;
    std::vector<std::string> requests;
};
