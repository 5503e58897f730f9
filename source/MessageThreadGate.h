#pragma once

#include <functional>
#include <memory>
#include <mutex>

// Lets calls on the message thread reach an object that another thread may
// destroy at any moment (a host deleting the processor on a worker without
// the message-manager lock). Every such call (a posted function, a timer
// callback) holds the gate and runs its work through it; the owner closes the
// gate first thing in its destructor. After close() returns no call touches
// the owner, and a call that was running when close() was called has ended.
// close() waits only for a call running now, never for the message thread to
// become free: a host's message thread may be waiting for the closing thread.
class MessageThreadGate : public std::enable_shared_from_this<MessageThreadGate>
{
public:
    static std::shared_ptr<MessageThreadGate> create();

    // Runs the function unless the gate is closed; message thread only.
    template <typename Function>
    void runIfOpen (Function&& function)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (open)
            function();
    }

    // Has the function run on the message thread soon after, through the gate.
    // A call that is never delivered (the message loop ends first) is released
    // with its message.
    void post (std::function<void()> function);

    // Any thread; once it returns, nothing runs through the gate any more.
    void close();

private:
    MessageThreadGate() = default;

    std::mutex mutex;
    bool open = true;
};
