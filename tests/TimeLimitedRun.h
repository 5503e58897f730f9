#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <thread>

// Runs work on a thread of its own, so that a test can fail when the work
// does not end in time instead of hanging the test program. The destructor
// waits for work that has finished; work that is still running is left to
// run (a failed test then leaks whatever the work uses on purpose).
class TimeLimitedRun
{
public:
    explicit TimeLimitedRun (std::function<void()> work)
    {
        std::packaged_task<void()> task (std::move (work));
        done = task.get_future();
        thread = std::thread (std::move (task));
    }

    ~TimeLimitedRun()
    {
        if (! thread.joinable())
            return;

        if (finished())
            thread.join();
        else
            thread.detach();
    }

    // True once the work has ended, waiting for it at most this long.
    bool finishesWithin (std::chrono::milliseconds limit)
    {
        return done.wait_for (limit) == std::future_status::ready;
    }

    bool finished() { return finishesWithin (std::chrono::milliseconds (0)); }

private:
    std::future<void> done;
    std::thread thread;

    TimeLimitedRun (const TimeLimitedRun&) = delete;
    TimeLimitedRun& operator= (const TimeLimitedRun&) = delete;
};
