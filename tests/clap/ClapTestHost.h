#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "ClapAbi.h"

// A .clap module loaded the way a host loads it: the library, its entry record
// initialised, and the plug-in factory.
class ClapModule
{
public:
    explicit ClapModule (const juce::String& path);
    ~ClapModule();

    const Clap::PluginEntry* entry = nullptr;
    const Clap::PluginFactory* factory = nullptr;

private:
    juce::DynamicLibrary library;
    bool initialised = false;
};

// What a test host offers a plug-in on top of the always-present extensions.
struct ClapHostFeatures
{
    bool posixFdSupport = true;
    bool timerSupport = true;

    // Offers descriptor support but turns every descriptor down.
    bool refuseFds = false;

    // Whether the main loop also dispatches this program's own JUCE messages.
    bool pumpOwnMessages = true;
};

// The host side of one plug-in instance: the host record with its extensions,
// a main loop on the thread that made it, and counters of what the plug-in asked.
class ClapTestHost
{
public:
    explicit ClapTestHost (ClapHostFeatures features = {});
    ~ClapTestHost();

    const Clap::Host* get() const noexcept { return &host; }
    const Clap::Plugin* plugin() const noexcept { return instance; }

    // Creates and initialises the plug-in; null when either step fails.
    const Clap::Plugin* createPlugin (const Clap::PluginFactory& factory, const char* id);

    // Initialises a plug-in made for this host and takes it over; null when init fails.
    const Clap::Plugin* adoptPlugin (const Clap::Plugin* created);

    // The thread the host calls the plug-in's audio functions from.
    void setAudioThread (std::thread::id id) noexcept { audioThread = id; }

    // Runs the main loop: the plug-in's descriptors and timers, its callback
    // requests, and this program's own messages.
    void runMainLoop (int milliseconds);

    template <typename Extension>
    const Extension* pluginExtension (const char* id) const
    {
        return instance != nullptr ? static_cast<const Extension*> (instance->getExtension (instance, id)) : nullptr;
    }

    std::atomic<int> flushRequests { 0 }, callbackRequests { 0 }, restartRequests { 0 }, tailChanges { 0 },
                     latencyChanges { 0 }, paramRescans { 0 }, resizeRequests { 0 }, dirtyMarks { 0 };
    std::atomic<bool> threadRuleBroken { false };

    // The thread of the last tail change told, and whether any came from a
    // thread other than the audio thread.
    std::atomic<std::thread::id> tailChangeThread {};
    std::atomic<bool> tailChangedOffAudioThread { false };

    std::vector<int> registeredFds() const { return fds; }
    std::size_t registeredTimers() const { return timers.size(); }

private:
    struct Timer { Clap::Id id; std::uint32_t periodMs; juce::uint32 due; };

    static ClapTestHost& from (const Clap::Host* h) { return *static_cast<ClapTestHost*> (h->hostData); }
    static const void* KESTROVA_CLAP_CALL getExtension (const Clap::Host*, const char* id);

    ClapHostFeatures features;
    Clap::Host host {};
    const Clap::Plugin* instance = nullptr;
    std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<std::thread::id> audioThread { std::this_thread::get_id() };
    std::atomic<bool> callbackPending { false };

    std::vector<int> fds;
    std::vector<Timer> timers;
    Clap::Id nextTimerId = 1;
};

// Parameter-value events a host sends in one block, kept sorted by time.
class ClapInputEvents
{
public:
    ClapInputEvents();

    void add (std::uint32_t time, Clap::Id id, double value);
    void clear() noexcept { events.clear(); }

    const Clap::InputEvents* get() const noexcept { return &list; }

private:
    std::vector<Clap::EventParamValue> events;
    Clap::InputEvents list {};
};

// Events a plug-in hands to the host, recorded without allocating.
class ClapOutputEvents
{
public:
    struct Recorded
    {
        std::uint16_t type;
        Clap::Id id;
        double value;
    };

    ClapOutputEvents();

    void clear() noexcept { events.clear(); }
    const std::vector<Recorded>& recorded() const noexcept { return events; }
    const Clap::OutputEvents* get() const noexcept { return &list; }

private:
    std::vector<Recorded> events;
    Clap::OutputEvents list {};
};

// One main input and one main output of a given channel count, with the event
// lists of the block. In place, the host hands the same channels as input and
// output: the input is copied there before each call.
//
// With guard frames, each channel's frames lie between that many frames on
// either side (frame i of the block is element guardFrames + i), and every
// element starts out as guardValue.
class ClapAudioBlock
{
public:
    ClapAudioBlock (int channels, int maxFrames, bool inPlace = false, int guardFrames = 0);

    // The process record for the first frames of the buffers.
    const Clap::Process& prepare (std::uint32_t frames);

    // Whether the output's first frames were all written and nothing else of
    // the host's buffers was: every other element still holds guardValue.
    bool touchedExactly (std::uint32_t frames) const;

    static constexpr float guardValue = 12345.0f;

    std::vector<std::vector<float>> input, output;
    ClapInputEvents inEvents;
    ClapOutputEvents outEvents;

private:
    bool processInPlace;
    std::size_t guard;
    std::vector<float*> inputPointers, outputPointers;
    Clap::AudioBuffer inputBuffer {}, outputBuffer {};
    Clap::Process process {};
    std::int64_t steadyTime = 0;
};

// A stream over bytes in memory, moving at most a given number of bytes per call.
class ClapMemoryStreams
{
public:
    explicit ClapMemoryStreams (std::size_t maxBytesPerCall = 1u << 30);

    juce::MemoryBlock written;
    juce::MemoryBlock toRead;
    bool failReads = false;

    const Clap::OutputStream* output() const noexcept { return &out; }
    const Clap::InputStream* input() const noexcept { return &in; }

private:
    std::size_t maxPerCall;
    std::size_t readPosition = 0;
    Clap::OutputStream out {};
    Clap::InputStream in {};
};
