/*
 * Loads a plug-in module and plays the host side of one plug-in for tests. ClapModule opens the
 * library, runs the entry's init and fetches the plug-in factory. ClapTestHost gives the plug-in a
 * host record whose callbacks find their host again through hostData, count what the plug-in asks
 * for, and keep its descriptors and timers; runMainLoop then services those on the calling thread.
 * The remaining classes build the event lists, audio buffers and byte streams a test passes to
 * process and state calls; each callback reaches its C++ object through the record's context
 * pointer.
 */
#include "ClapTestHost.h"

#include <juce_events/juce_events.h>

#include "MessageLoop.h"

#include <algorithm>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <poll.h>
#endif

//==============================================================================
ClapModule::ClapModule (const juce::String& path)
{
    // If the library fails to open, entry and factory stay null and initialised stays false, so
    // the destructor calls no deinit.
    if (! library.open (path))
        return;

    entry = static_cast<const Clap::PluginEntry*> (library.getFunction (Clap::entrySymbol));

    // A missing init function and a failing init both leave entry null, so callers can tell the
    // module is unusable.
    if (entry == nullptr || entry->init == nullptr || ! entry->init (path.toRawUTF8()))
    {
        entry = nullptr;
        return;
    }

    initialised = true;
    // factory is still null when the entry returns no plug-in factory.
    factory = static_cast<const Clap::PluginFactory*> (entry->getFactory (Clap::pluginFactoryId));
}

ClapModule::~ClapModule()
{
    // deinit is called only after a successful init, while close runs in every case.
    if (initialised)
        entry->deinit();

    library.close();
}

//==============================================================================
namespace
{
    // Returns the record's address when the feature is offered, and null otherwise, so the plug-in
    // sees the extension as absent.
    template <typename Record>
    const Record* offered (bool isOffered, const Record& record) { return isOffered ? &record : nullptr; }
}

ClapTestHost::ClapTestHost (ClapHostFeatures featuresToOffer) : features (featuresToOffer)
{
    host.clapVersion = Clap::ourVersion;
    // Every static callback below gets back to this object through this pointer, via from().
    host.hostData = this;
    host.name = "Kestrova test host";
    host.vendor = "Orvandt";
    host.url = "";
    host.version = "1.0";
    host.getExtension = getExtension;
    host.requestRestart = [] (const Clap::Host* h) { ++from (h).restartRequests; };
    host.requestProcess = [] (const Clap::Host*) {};
    // Many requests between two main-loop passes lead to a single onMainThread call, while the
    // counter keeps the total.
    host.requestCallback = [] (const Clap::Host* h)
    {
        ++from (h).callbackRequests;
        from (h).callbackPending = true;
    };
}

ClapTestHost::~ClapTestHost()
{
    if (instance != nullptr)
        instance->destroy (instance);
}

const Clap::Plugin* ClapTestHost::createPlugin (const Clap::PluginFactory& factory, const char* id)
{
    return adoptPlugin (factory.createPlugin (&factory, &host, id));
}

const Clap::Plugin* ClapTestHost::adoptPlugin (const Clap::Plugin* created)
{
    // A host holds at most one plug-in: a null plug-in or a second adoption returns null and
    // leaves the current instance in place.
    if (created == nullptr || instance != nullptr)
        return nullptr;

    instance = created;

    // On a failed init the plug-in is destroyed here and instance is cleared, so the destructor
    // does not destroy it a second time.
    if (! created->init (created))
    {
        created->destroy (created);
        instance = nullptr;
    }

    return instance;
}

const void* ClapTestHost::getExtension (const Clap::Host* h, const char* id)
{
    // These records are function-local statics shared by every host; they hold no state and reach
    // the right host through hostData on each call.
    static const Clap::HostParams params {
        [] (const Clap::Host* hh, std::uint32_t) { ++from (hh).paramRescans; },
        [] (const Clap::Host*, Clap::Id, std::uint32_t) {},
        [] (const Clap::Host* hh) { ++from (hh).flushRequests; }
    };
    static const Clap::HostState state { [] (const Clap::Host* hh) { ++from (hh).dirtyMarks; } };
    static const Clap::HostChangeNotice tail {
        [] (const Clap::Host* hh)
        {
            auto& self = from (hh);
            const auto thread = std::this_thread::get_id();
            // The thread is stored on every call, and the off-thread flag is set once and never
            // cleared here.
            self.tailChangeThread = thread;

            if (thread != self.audioThread.load())
                self.tailChangedOffAudioThread = true;

            ++self.tailChanges;
        }
    };
    static const Clap::HostChangeNotice latency { [] (const Clap::Host* hh) { ++from (hh).latencyChanges; } };
    static const Clap::HostAudioPorts audioPorts {
        [] (const Clap::Host*, std::uint32_t) { return true; },
        [] (const Clap::Host*, std::uint32_t) {}
    };
    static const Clap::HostGui gui {
        [] (const Clap::Host*) {},
        [] (const Clap::Host* hh, std::uint32_t, std::uint32_t) { ++from (hh).resizeRequests; return true; },
        [] (const Clap::Host*) { return false; },
        [] (const Clap::Host*) { return false; },
        [] (const Clap::Host*, bool) {}
    };
    static const Clap::HostThreadCheck threadCheck {
        [] (const Clap::Host* hh)
        {
            // The main thread is the thread that constructed this host.
            const bool result = std::this_thread::get_id() == from (hh).mainThread;
            return result;
        },
        [] (const Clap::Host* hh) { return std::this_thread::get_id() == from (hh).audioThread.load(); }
    };
    static const Clap::HostPosixFdSupport fdSupport {
        [] (const Clap::Host* hh, int fd, std::uint32_t)
        {
            auto& self = from (hh);

            // A registration from another thread is still carried out, but it sets
            // threadRuleBroken for the test to check.
            if (std::this_thread::get_id() != self.mainThread)
                self.threadRuleBroken = true;

            // A descriptor that is already registered is refused, so each one appears once in fds;
            // with refuseFds set, every registration fails.
            if (self.features.refuseFds || std::find (self.fds.begin(), self.fds.end(), fd) != self.fds.end())
                return false;

            self.fds.push_back (fd);
            return true;
        },
        [] (const Clap::Host* hh, int fd, std::uint32_t)
        {
            // Modify succeeds only for a registered descriptor, and its flags are ignored.
            const auto& list = from (hh).fds;
            return std::find (list.begin(), list.end(), fd) != list.end();
        },
        [] (const Clap::Host* hh, int fd)
        {
            auto& list = from (hh).fds;
            const auto found = std::find (list.begin(), list.end(), fd);

            if (found == list.end())
                return false;

            list.erase (found);
            return true;
        }
    };
    static const Clap::HostTimerSupport timerSupport {
        [] (const Clap::Host* hh, std::uint32_t periodMs, Clap::Id* timerId)
        {
            auto& self = from (hh);

            // Timers can be registered only from the main thread, with a non-null id pointer; ids
            // start at 1, count up and are never reused.
            if (timerId == nullptr || std::this_thread::get_id() != self.mainThread)
                return false;

            *timerId = self.nextTimerId++;
            // The first due time uses the requested period, and the stored period is at least 1
            // ms. For example, period 0 at counter 5000 is due at 5000, then 1 ms after each
            // firing.
            self.timers.push_back ({ *timerId, juce::jmax (1u, periodMs), juce::Time::getMillisecondCounter() + periodMs });
            return true;
        },
        [] (const Clap::Host* hh, Clap::Id timerId)
        {
            auto& list = from (hh).timers;
            const auto found = std::find_if (list.begin(), list.end(), [timerId] (const Timer& t) { return t.id == timerId; });

            if (found == list.end())
                return false;

            list.erase (found);
            return true;
        }
    };

    const auto& self = from (h);
    // A null id matches no name, so it falls through to null.
    const auto is = [id] (const char* name) { return id != nullptr && std::strcmp (id, name) == 0; };

    if (is (Clap::paramsExtension))          return &params;
    if (is (Clap::stateExtension))           return &state;
    if (is (Clap::tailExtension))            return &tail;
    if (is (Clap::latencyExtension))         return &latency;
    if (is (Clap::audioPortsExtension))      return &audioPorts;
    if (is (Clap::guiExtension))             return &gui;
    if (is (Clap::threadCheckExtension))     return &threadCheck;
    if (is (Clap::posixFdSupportExtension))  return offered (self.features.posixFdSupport, fdSupport);
    if (is (Clap::timerSupportExtension))    return offered (self.features.timerSupport, timerSupport);
    return nullptr;
}

void ClapTestHost::runMainLoop (int milliseconds)
{
    // The do-while runs at least one pass, even for 0 ms.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    do
    {
        // The flag is cleared before the call, so a request made inside onMainThread leads to
        // another call on the next pass.
        if (instance != nullptr && callbackPending.exchange (false))
            instance->onMainThread (instance);

       #if ! JUCE_WINDOWS
        if (instance != nullptr && ! fds.empty())
        {
            std::vector<pollfd> polled;

            for (auto fd : fds)
                polled.push_back ({ fd, POLLIN, 0 });

            // poll waits up to 1 ms. A descriptor with POLLIN is reported as readable, and one
            // with only POLLERR or POLLHUP is reported as an error.
            if (::poll (polled.data(), (nfds_t) polled.size(), 1) > 0)
                if (const auto* ext = pluginExtension<Clap::PluginPosixFdSupport> (Clap::posixFdSupportExtension))
                    for (const auto& p : polled)
                        if ((p.revents & (POLLIN | POLLERR | POLLHUP)) != 0)
                            ext->onFd (instance, p.fd, (p.revents & POLLIN) != 0 ? Clap::fdRead : Clap::fdError);
        }
       #endif

        if (instance != nullptr && ! timers.empty())
        {
            const auto now = juce::Time::getMillisecondCounter();

            // The loop walks a copy because onTimer may register or unregister timers and so
            // change the vector.
            for (auto& timer : std::vector<Timer> (timers))
            {
                if (now < timer.due)
                    continue;

                // The next due time counts from now, not from the old due time, so missed periods
                // are not caught up. For example, period 10, due at 1000 and checked at 1013 fires
                // once, and the next due time is 1023.
                for (auto& stored : timers)
                    if (stored.id == timer.id)
                        stored.due = now + stored.periodMs;

                if (const auto* ext = pluginExtension<Clap::PluginTimerSupport> (Clap::timerSupportExtension))
                    ext->onTimer (instance, timer.id);
            }
        }

        // Each pass ends with about 1 ms of either message dispatch or sleep.
        if (features.pumpOwnMessages)
            runMessageLoopFor (1);
        else
            juce::Thread::sleep (1);
    }
    while (juce::Time::getMillisecondCounter() < end);
}

//==============================================================================
ClapInputEvents::ClapInputEvents()
{
    events.reserve (256);
    list.context = this;
    list.size = [] (const Clap::InputEvents* l)
    {
        return (std::uint32_t) static_cast<const ClapInputEvents*> (l->context)->events.size();
    };
    list.get = [] (const Clap::InputEvents* l, std::uint32_t index) -> const Clap::EventHeader*
    {
        const auto& all = static_cast<const ClapInputEvents*> (l->context)->events;
        // An index past the end gives null rather than reading out of range.
        return index < all.size() ? &all[index].header : nullptr;
    };
}

void ClapInputEvents::add (std::uint32_t time, Clap::Id id, double value)
{
    Clap::EventParamValue event {};
    // The header size is that of the whole parameter event, and its flags are zero. The -1 fields
    // below are wildcards, so the value applies to the parameter as a whole.
    event.header = { sizeof (event), time, Clap::coreEventSpace, Clap::eventParamValue, 0 };
    event.paramId = id;
    event.noteId = -1;
    event.portIndex = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;

    // upper_bound places a new event after all events of equal time, so events at the same time
    // keep the order they were added in. For example, adding time 5 to times 0, 5, 5 inserts it at
    // index 3.
    const auto at = std::upper_bound (events.begin(), events.end(), time,
                                      [] (std::uint32_t t, const Clap::EventParamValue& e) { return t < e.header.time; });
    events.insert (at, event);
}

ClapOutputEvents::ClapOutputEvents()
{
    // Together with the capacity check in tryPush, this reserve means push_back never reallocates
    // during process; the 4097th event is refused with false.
    events.reserve (4096);
    list.context = this;
    list.tryPush = [] (const Clap::OutputEvents* l, const Clap::EventHeader* event)
    {
        auto& all = static_cast<ClapOutputEvents*> (l->context)->events;

        if (event == nullptr || all.size() == all.capacity())
            return false;

        // Events of other types are recorded with only their type, invalidId and a value of 0.
        Recorded recorded { event->type, Clap::invalidId, 0.0 };

        if (event->type == Clap::eventParamValue)
        {
            // The header is read as the larger event record according to its type.
            const auto& value = reinterpret_cast<const Clap::EventParamValue&> (*event);
            recorded.id = value.paramId;
            recorded.value = value.value;
        }
        else if (event->type == Clap::eventParamGestureBegin || event->type == Clap::eventParamGestureEnd)
        {
            recorded.id = reinterpret_cast<const Clap::EventParamGesture&> (*event).paramId;
        }

        all.push_back (recorded);
        return true;
    };
}

//==============================================================================
ClapAudioBlock::ClapAudioBlock (int channels, int maxFrames, bool inPlace, int guardFrames)
    : input ((size_t) channels, std::vector<float> ((size_t) (maxFrames + 2 * guardFrames), guardFrames > 0 ? guardValue : 0.0f)),
      output ((size_t) channels, std::vector<float> ((size_t) (maxFrames + 2 * guardFrames), guardFrames > 0 ? guardValue : 0.0f)),
      processInPlace (inPlace),
      guard ((size_t) guardFrames)
{
    for (int c = 0; c < channels; ++c)
    {
        // In place, the input pointers point at the output channels, so the plug-in gets the same
        // memory for both; the guard offset skips the leading guard frames.
        inputPointers.push_back ((inPlace ? output[(size_t) c].data() : input[(size_t) c].data()) + guard);
        outputPointers.push_back (output[(size_t) c].data() + guard);
    }

    inputBuffer.data32 = inputPointers.data();
    inputBuffer.channelCount = (std::uint32_t) channels;
    outputBuffer.data32 = outputPointers.data();
    outputBuffer.channelCount = (std::uint32_t) channels;
}

const Clap::Process& ClapAudioBlock::prepare (std::uint32_t frames)
{
    // In place, the output channels are also the input, so the test's input is copied into them
    // before each call.
    if (processInPlace)
        for (size_t c = 0; c < input.size(); ++c)
            std::copy_n (input[c].begin() + (std::ptrdiff_t) guard, frames, output[c].begin() + (std::ptrdiff_t) guard);

    process.steadyTime = steadyTime;
    // steadyTime counts frames across calls: the first block gets 0, and after a 64-frame block
    // the next one gets 64.
    steadyTime += frames;
    process.framesCount = frames;
    process.audioInputs = &inputBuffer;
    process.audioOutputs = &outputBuffer;
    process.audioInputsCount = 1;
    process.audioOutputsCount = 1;
    process.inEvents = inEvents.get();
    process.outEvents = outEvents.get();
    return process;
}

bool ClapAudioBlock::touchedExactly (std::uint32_t frames) const
{
    for (const auto& channel : input)
        for (size_t i = 0; i < channel.size(); ++i)
            if ((i < guard || i >= guard + frames) && channel[i] != guardValue)
                return false;

    for (const auto& channel : output)
        for (size_t i = 0; i < channel.size(); ++i)
            if ((channel[i] == guardValue) == (i >= guard && i < guard + frames))
                return false;

    return true;
}

//==============================================================================
ClapMemoryStreams::ClapMemoryStreams (std::size_t maxBytesPerCall) : maxPerCall (maxBytesPerCall)
{
    out.context = this;
    out.write = [] (const Clap::OutputStream* s, const void* data, std::uint64_t size) -> std::int64_t
    {
        auto& self = *static_cast<ClapMemoryStreams*> (s->context);
        // A write accepts at most maxPerCall bytes and returns the count, so a plug-in must loop.
        // With maxPerCall 3, a 10-byte write takes 3.
        const auto n = (std::size_t) juce::jmin ((std::uint64_t) self.maxPerCall, size);
        self.written.append (data, n);
        return (std::int64_t) n;
    };

    in.context = this;
    in.read = [] (const Clap::InputStream* s, void* data, std::uint64_t size) -> std::int64_t
    {
        auto& self = *static_cast<ClapMemoryStreams*> (s->context);

        // With failReads set, every read reports -1 and the read position does not move.
        if (self.failReads)
            return -1;

        const auto left = self.toRead.getSize() - self.readPosition;
        // A read is capped by maxPerCall, the request size and the bytes left, and it returns 0 at
        // the end. With 5 bytes left and maxPerCall 3, reads return 3, 2 and then 0.
        const auto n = (std::size_t) juce::jmin ((std::uint64_t) self.maxPerCall, size, (std::uint64_t) left);

        if (n > 0)
            std::memcpy (data, static_cast<const char*> (self.toRead.getData()) + self.readPosition, n);
        self.readPosition += n;
        return (std::int64_t) n;
    };
}
