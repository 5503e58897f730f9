/*
 * Drives JUCE's message loop on Linux and BSD. The loop is driven from the first joined host that
 * can register JUCE's file descriptors or a timer; when no host can, JUCE's own background thread
 * drives it. Impl keeps the hosts able to drive in a list whose front is the one attached. leave
 * hands the loop to the next host in the list, or to the background thread when none remains and
 * instances are still joined. Impl also listens to JUCE's Linux event loop, so that changes to its
 * descriptor set are re-registered with the attached host. Elsewhere every call does nothing and
 * the loop counts as host-driven.
 */
#include "ClapMessageLoop.h"

#if JUCE_LINUX || JUCE_BSD

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <vector>

namespace juce
{
    // JUCE's Linux message dispatch, as its own plug-in wrappers use it.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    // JUCE's messages dispatched on a thread of the plug-in's own, for hosts
    // that cannot drive them; the same loop as JUCE's Linux plug-in wrappers run.
    class BackgroundMessageThread : private juce::Thread
    {
    public:
        BackgroundMessageThread() : juce::Thread ("Kestrova CLAP message thread") {}
        ~BackgroundMessageThread() override { stop(); }

        // Does nothing when the thread already runs. Otherwise start waits up to ten seconds for
        // run to claim the message thread, so code after start sees it as JUCE's.
        void start()
        {
            if (isThreadRunning())
                return;

            initialised.reset();
            startThread (Priority::high);
            initialised.wait (10000);
        }

        void stop()
        {
            signalThreadShouldExit();
            // A timeout of -1 waits for the loop to end without ever killing the thread.
            stopThread (-1);
        }

        bool isRunning() const noexcept { return isThreadRunning(); }

    private:
        void run() override
        {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            initialised.signal();

            // Pending messages are dispatched one at a time, sleeping 1 ms only when the queue is
            // empty.
            while (! threadShouldExit())
                if (! juce::dispatchNextMessageOnSystemQueue (true))
                    juce::Thread::sleep (1);
        }

        juce::WaitableEvent initialised;
    };

    template <typename Extension>
    const Extension* hostExtension (const Clap::Host& host, const char* id)
    {
        // A host without getExtension is treated as offering no extensions.
        return host.getExtension != nullptr ? static_cast<const Extension*> (host.getExtension (&host, id)) : nullptr;
    }

    // Without descriptor callbacks, pending events are dispatched at this period.
    constexpr std::uint32_t dispatchPeriodMs = 10;
}

struct ClapMessageLoop::Impl : private juce::LinuxEventLoopInternal::Listener
{
    // One per joined instance whose host offers descriptors or timers; owner is the instance that
    // joined.
    struct Driver
    {
        const void* owner = nullptr;
        const Clap::Host* host = nullptr;
        const Clap::HostPosixFdSupport* fds = nullptr;
        const Clap::HostTimerSupport* timers = nullptr;
    };

    Impl()
    {
        // The listener is registered for as long as Impl lives, so descriptor changes reach
        // fdCallbacksChanged.
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }

    ~Impl() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        jassert (drivers.empty());

        // JUCE shuts down on the thread that releases the last instance.
        if (messageThread->isRunning())
        {
            messageThread->stop();
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        }
    }

    void join (const void* owner, const Clap::Host& host)
    {
        // members counts every joined instance, including those whose host can drive nothing.
        ++members;

        Driver driver { owner, &host,
                        hostExtension<Clap::HostPosixFdSupport> (host, Clap::posixFdSupportExtension),
                        hostExtension<Clap::HostTimerSupport> (host, Clap::timerSupportExtension) };

        // Hosts offering neither extension are not recorded, since they can never drive the loop.
        if (driver.fds != nullptr || driver.timers != nullptr)
            drivers.push_back (driver);

        // Only the first driver added to an empty list is attached. Later drivers wait in the list
        // until the one in front leaves.
        if (drivers.size() == 1 && drivers.front().owner == owner)
            attachFirstAble();
        else if (drivers.empty())
            messageThread->start();
    }

    void leave (const void* owner)
    {
        --members;

        // An instance that never became a driver is found nowhere here; only the count changes.
        const auto found = std::find_if (drivers.begin(), drivers.end(), [owner] (const Driver& d) { return d.owner == owner; });

        if (found == drivers.end())
            return;

        // Only the front driver is attached, so only its removal needs a detach and a handover.
        if (found == drivers.begin())
        {
            detach();
            drivers.erase (found);
            attachFirstAble();
        }
        else
        {
            drivers.erase (found);
        }
    }

    bool isDrivenByHost() const noexcept { return ! drivers.empty(); }

    void onTimer (const void* owner, Clap::Id id)
    {
        // Timers from other instances, or stale timer ids, are ignored.
        if (drivers.empty() || drivers.front().owner != owner || id != timerId)
            return;

        // Bounded, so that a flood of messages cannot hold the host's thread.
        for (int i = 0; i < 256 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

private:
    // Hands the loop to the first host that can drive it, else to JUCE's own thread.
    void attachFirstAble()
    {
        while (! drivers.empty())
        {
            if (attach())
                return;

            // A host that accepted neither descriptors nor a timer is dropped for good.
            drivers.erase (drivers.begin());
        }

        // With no drivers left and instances still joined, JUCE's own thread takes over again.
        if (members > 0)
            messageThread->start();
    }

    bool attach()
    {
        // JUCE's own message thread stops before the host's takes over.
        if (messageThread->isRunning())
            messageThread->stop();

        // From here the host's main thread, which calls attach, is JUCE's message thread.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

        const auto& driver = drivers.front();
        registerFds();

        // Without descriptors the host's timer dispatches everything.
        if (registeredFds.empty() && driver.timers != nullptr)
            if (! driver.timers->registerTimer (driver.host, dispatchPeriodMs, &timerId))
                timerId = Clap::invalidId;

        // The timer is registered only when no descriptor was accepted. An attach counts as done
        // when either one was.
        return ! registeredFds.empty() || timerId != Clap::invalidId;
    }

    void detach()
    {
        const auto& driver = drivers.front();
        unregisterFds();

        if (timerId != Clap::invalidId && driver.timers != nullptr)
            driver.timers->unregisterTimer (driver.host, timerId);

        // The id is reset even without timer support, so onTimer ignores any late tick.
        timerId = Clap::invalidId;
    }

    void registerFds()
    {
        const auto& driver = drivers.front();

        if (driver.fds == nullptr)
            return;

        // Only descriptors the host accepted are recorded, so unregisterFds touches just those.
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (driver.fds->registerFd (driver.host, fd, Clap::fdRead | Clap::fdError))
                registeredFds.push_back (fd);
    }

    void unregisterFds()
    {
        const auto& driver = drivers.front();

        for (const auto fd : registeredFds)
            driver.fds->unregisterFd (driver.host, fd);

        registeredFds.clear();
    }

    void fdCallbacksChanged() override
    {
        // Only an attached host with descriptor support needs the new set. A timer-only host's
        // timer keeps dispatching meanwhile.
        if (drivers.empty() || drivers.front().fds == nullptr)
            return;

        unregisterFds();
        registerFds();
    }

    // Created with Impl and held for its whole life, but running only while no host drives the
    // loop.
    std::unique_ptr<BackgroundMessageThread> messageThread = std::make_unique<BackgroundMessageThread>();
    std::vector<Driver> drivers;
    std::vector<int> registeredFds;
    // Clap::invalidId means no timer is registered.
    Clap::Id timerId = Clap::invalidId;
    int members = 0;
};

ClapMessageLoop::ClapMessageLoop() : impl (std::make_unique<Impl>()) {}
ClapMessageLoop::~ClapMessageLoop() = default;

void ClapMessageLoop::join (const void* owner, const Clap::Host& host) { impl->join (owner, host); }
void ClapMessageLoop::leave (const void* owner) { impl->leave (owner); }
bool ClapMessageLoop::isDrivenByHost() const noexcept { return impl->isDrivenByHost(); }
// Descriptor callbacks are not checked against the attached owner; JUCE runs whatever callback is
// registered for that descriptor.
void ClapMessageLoop::onFd (int fd) { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); }
void ClapMessageLoop::onTimer (const void* owner, Clap::Id timerId) { impl->onTimer (owner, timerId); }

#else

struct ClapMessageLoop::Impl
{
};

ClapMessageLoop::ClapMessageLoop() = default;
ClapMessageLoop::~ClapMessageLoop() = default;

void ClapMessageLoop::join (const void*, const Clap::Host&) {}
void ClapMessageLoop::leave (const void*) {}
// Host window messages drive JUCE here, so callers act as though the host drives the loop.
bool ClapMessageLoop::isDrivenByHost() const noexcept { return true; }
void ClapMessageLoop::onFd (int) {}
void ClapMessageLoop::onTimer (const void*, Clap::Id) {}

#endif
