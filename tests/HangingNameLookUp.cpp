#include "HangingNameLookUp.h"

#if ! defined (_WIN32)

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <netdb.h>

namespace
{
    // Never destroyed: a look-up may still be held while the program exits.
    struct HangState
    {
        std::mutex mutex;
        std::condition_variable changed;
        int hangFrom = 1;
        // Starting released means that, before any arm(), each look-up of the host fails at once
        // with EAI_AGAIN.
        bool released = true;
        int started = 0;
        int held = 0;
    };

    HangState& state()
    {
        static auto* hangState = new HangState();
        return *hangState;
    }

    using LookUp = int (*) (const char*, const char*, const addrinfo*, addrinfo**);

    LookUp cLibraryLookUp()
    {
        // Looked up once, on first use, and reused by every forwarded call.
        static const auto next = reinterpret_cast<LookUp> (::dlsym (RTLD_NEXT, "getaddrinfo"));
        return next;
    }
}

void HangingNameLookUp::arm (int hangFrom)
{
    const std::lock_guard<std::mutex> lock (state().mutex);
    state().hangFrom = hangFrom;
    state().released = false;
    // held is not reset, so look-ups still held from an earlier arm stay counted.
    state().started = 0;
}

void HangingNameLookUp::release()
{
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        state().released = true;
    }

    state().changed.notify_all();
}

int HangingNameLookUp::numStarted()
{
    const std::lock_guard<std::mutex> lock (state().mutex);
    return state().started;
}

int HangingNameLookUp::numHeld()
{
    const std::lock_guard<std::mutex> lock (state().mutex);
    return state().held;
}

bool HangingNameLookUp::waitUntilNoneHeld (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (state().mutex);
    return state().changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [] { return state().held == 0; });
}

extern "C" int getaddrinfo (const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (node == nullptr || std::strcmp (node, HangingNameLookUp::host) != 0)
        return cLibraryLookUp() (node, service, hints, result);

    auto& hang = state();
    std::unique_lock<std::mutex> lock (hang.mutex);

    // Worked example: with arm(2), the first call makes started 1, which is below 2, so it
    // resolves as 127.0.0.1. The second makes started 2 and is held.
    if (++hang.started < hang.hangFrom || hang.released)
    {
        // Once released, even look-ups before hangFrom fail instead of resolving.
        const bool resolves = ! hang.released;
        lock.unlock();
        return resolves ? cLibraryLookUp() ("127.0.0.1", service, hints, result) : EAI_AGAIN;
    }

    ++hang.held;
    hang.changed.wait_for (lock, std::chrono::seconds (20), [&] { return hang.released; });
    --hang.held;
    lock.unlock();
    // Wakes waitUntilNoneHeld, which waits on the same condition for held to reach zero.
    hang.changed.notify_all();
    return EAI_AGAIN;
}

#endif
