#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <string>
#include <vector>

// A small HTTP server on 127.0.0.1 that answers every request with one fixed
// body, or accepts connections and never answers. It records the request
// lines it received.
class LoopbackHttpServer : private juce::Thread
{
public:
    enum class Mode { answer, neverAnswer };

    explicit LoopbackHttpServer (std::string bodyToSend, Mode modeToUse = Mode::answer)
        : juce::Thread ("loopback HTTP server"),
          body (std::move (bodyToSend)),
          mode (modeToUse)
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

        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                + std::to_string (body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        connection.write (reply.data(), (int) reply.size());
    }

    juce::StreamingSocket listener;
    const std::string body;
    const Mode mode;

    mutable std::mutex requestsMutex;
    std::vector<std::string> requests;
};
