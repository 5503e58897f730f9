#include <gtest/gtest.h>

#include "HangingNameLookUp.h"
#include "LoopbackHttpServer.h"

#include <chrono>
#include <memory>
#include <string>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

// The shared code's request runs in a module the test loads, as a host loads
// the plug-in; the host unloads the module while the request's threads still
// wait in the network layer. Their code must stay in place until they end,
// and the module must go once they have.
namespace
{
    using Clock = std::chrono::steady_clock;
    using Request = int (*) (const char*, int);

    constexpr int timeLimitMs = 300;

    long long millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
    }

   #if JUCE_WINDOWS
    void* load()                          { return LoadLibraryA (KESTROVA_REQUEST_MODULE); }
    void unload (void* module)            { FreeLibrary (static_cast<HMODULE> (module)); }
    Request entry (void* module)          { return reinterpret_cast<Request> (GetProcAddress (static_cast<HMODULE> (module), "kestrovaRequestWithin")); }
    bool isLoaded()                       { return GetModuleHandleA (KESTROVA_REQUEST_MODULE) != nullptr; }
   #else
    void* load()                          { return ::dlopen (KESTROVA_REQUEST_MODULE, RTLD_NOW | RTLD_LOCAL); }
    void unload (void* module)            { ::dlclose (module); }
    Request entry (void* module)          { return reinterpret_cast<Request> (::dlsym (module, "kestrovaRequestWithin")); }

    bool isLoaded()
    {
        void* const probe = ::dlopen (KESTROVA_REQUEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
        if (probe != nullptr)
            ::dlclose (probe);

        return probe != nullptr;
    }
   #endif

    bool waitUntilUnloaded (int timeoutMs)
    {
        const auto giveUp = Clock::now() + std::chrono::milliseconds (timeoutMs);
        while (isLoaded() && Clock::now() < giveUp)
            juce::Thread::sleep (10);

        return ! isLoaded();
    }

    // Loads the module, runs one request to the address through it and
    // unloads it again; returns the request's result and how long it took.
    std::pair<int, long long> requestThroughModule (const std::string& address)
    {
        void* const module = load();
        if (module == nullptr)
            return { -2, 0 };

        const auto request = entry (module);
        const auto start = Clock::now();
        const int result = request != nullptr ? request (address.c_str(), timeLimitMs) : -3;
        const auto elapsedMs = millisecondsSince (start);
        unload (module);
        return { result, elapsedMs };
    }
}

#if ! JUCE_WINDOWS
TEST (RequestModuleUnload, AModuleUnloadedWhileItsRequestHangsInANameLookUpStaysUntilTheRequestEnds)
{
    for (const int hangFrom : { 1, 2 })
    {
        SCOPED_TRACE (hangFrom == 1 ? "the first look-up hangs" : "the network library's look-up hangs");
        ASSERT_FALSE (isLoaded());
        HangingNameLookUp::arm (hangFrom);

        const auto [result, elapsedMs] = requestThroughModule ("http://" + std::string (HangingNameLookUp::host) + ":9/");
        const int held = HangingNameLookUp::numHeld();
        const bool loadedWhileHeld = isLoaded();
        HangingNameLookUp::release();

        EXPECT_EQ (result, -1);
        EXPECT_LT (elapsedMs, timeLimitMs + 1000);
        EXPECT_EQ (held, 1) << "the request still waited when the module was unloaded";
        EXPECT_TRUE (loadedWhileHeld) << "the waiting request keeps the module's code loaded";

        EXPECT_TRUE (HangingNameLookUp::waitUntilNoneHeld (5000));
        EXPECT_TRUE (waitUntilUnloaded (5000)) << "the module goes once the request has ended";
    }
}
#endif

// A server that takes the request and never answers: the request is still
// connected when the module is unloaded, and ends when the server goes (if
// the cancellation has not ended it before).
TEST (RequestModuleUnload, AModuleUnloadedWhileItsRequestWaitsForAServerEndsWithoutACrash)
{
    ASSERT_FALSE (isLoaded());
    auto silent = std::make_unique<LoopbackHttpServer> ("", LoopbackHttpServer::Mode::neverAnswer);

    const auto [result, elapsedMs] = requestThroughModule (silent->address().toStdString() + "/");
    EXPECT_EQ (silent->requestLines().size(), 1u);
    silent.reset();

    EXPECT_EQ (result, -1);
    EXPECT_LT (elapsedMs, timeLimitMs + 1000);
    EXPECT_TRUE (waitUntilUnloaded (5000)) << "the module goes once the request has ended";
}
