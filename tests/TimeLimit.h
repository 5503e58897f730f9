#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Runs an action on the calling thread (an editor must be made on the message
// thread) under a watchdog: should the action not return within the limit,
// the test program says which action hung and ends at once. A hang then fails
// the run instead of blocking it for ever.
template <typename Action>
void finishWithin (std::chrono::seconds limit, const std::string& what, Action&& action)
{
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;

    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (! finishedChanged.wait_for (lock, limit, [&] { return finished; }))
        {
            std::fprintf (stderr, "\n[  FAILED  ] %s did not finish within %d s: the program stops here\n",
                          what.c_str(), (int) limit.count());
            std::fflush (stderr);
            std::_Exit (EXIT_FAILURE);
        }
    });

    action();

    {
        const std::lock_guard<std::mutex> lock (mutex);
        finished = true;
    }

    finishedChanged.notify_one();
    watchdog.join();
}
