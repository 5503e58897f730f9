#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
 #include <dlfcn.h>
 #include <pthread.h>
#endif

#if defined(_WIN32)
 #include <malloc.h>
#endif

#include "CHeapCounting.h"
#include "MessageLoop.h"
#include "OpenPanel.h"
#include "PanelShowsParameters.h"
#include "ProcessorTestSupport.h"

// The block callback, and parameter changes made on the audio thread, must
// neither allocate nor lock. This file replaces the program's global
// allocation functions, and on glibc interposes the C heap functions (malloc,
// calloc, realloc, free; not under the address sanitizer) and the mutex lock,
// with versions that count their calls on the thread that asked for it while
// it asks. Windows has no such interposition of its C run time's heap or its
// kernel's locks, so there only the allocation functions are counted.

namespace
{
    thread_local bool counting = false;
    thread_local int allocations = 0;
    thread_local int releases = 0;
    thread_local int heapCalls = 0;
    thread_local int locks = 0;

    // The mutexes locked while counting, the first of them.
    constexpr int maximumLockedMutexes = 64;
    thread_local const void* lockedMutexes[maximumLockedMutexes] {};
    thread_local int numLockedMutexes = 0;

    void noteLock (const void* mutex)
    {
        if (! counting)
            return;

        ++locks;
        if (numLockedMutexes < maximumLockedMutexes)
            lockedMutexes[numLockedMutexes++] = mutex;
    }

    void* allocate (std::size_t size)
    {
        if (counting)
            ++allocations;

       #if defined(_WIN32)
        if (void* p = ::_aligned_malloc (size == 0 ? 1 : size, alignof (std::max_align_t)))
            return p;
       #else
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
       #endif

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (counting)
            ++allocations;

        const auto align = static_cast<std::size_t> (alignment);
        const std::size_t rounded = (size + align - 1) / align * align;

       #if defined(_WIN32)
        // The Windows C run time has no aligned_alloc; every block comes
        // from its aligned allocator so that one release fits all.
        if (void* p = ::_aligned_malloc (rounded == 0 ? align : rounded, align))
            return p;
       #else
        if (void* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
            return p;
       #endif

        throw std::bad_alloc();
    }

    void release (void* p) noexcept
    {
        if (counting && p != nullptr)
            ++releases;

       #if defined(_WIN32)
        ::_aligned_free (p);
       #else
        std::free (p);
       #endif
    }

    struct Counts
    {
        int allocations, releases, heapCalls, locks;
        std::vector<const void*> mutexes;
    };

    // Runs the function with counting switched on for this thread.
    template <typename Function>
    Counts count (Function&& function)
    {
        allocations = releases = heapCalls = locks = numLockedMutexes = 0;
        counting = true;
        function();
        counting = false;
        return { allocations, releases, heapCalls, locks,
                 std::vector<const void*> (lockedMutexes, lockedMutexes + numLockedMutexes) };
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

#if defined(__GLIBC__)
namespace
{
    template <typename FunctionType>
    FunctionType nextFunction (const char* name)
    {
        return reinterpret_cast<FunctionType> (::dlsym (RTLD_NEXT, name));
    }

    using MutexFunction = int (*) (pthread_mutex_t*);

    MutexFunction realLock = nextFunction<MutexFunction> ("pthread_mutex_lock");
    MutexFunction realTryLock = nextFunction<MutexFunction> ("pthread_mutex_trylock");
}

#if KESTROVA_COUNTS_C_HEAP_CALLS
void noteCHeapCall (const void*) noexcept
{
    if (counting)
        ++heapCalls;
}
#endif

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    noteLock (mutex);
    if (realLock == nullptr)
        realLock = nextFunction<MutexFunction> ("pthread_mutex_lock");
    return realLock (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    noteLock (mutex);
    if (realTryLock == nullptr)
        realTryLock = nextFunction<MutexFunction> ("pthread_mutex_trylock");
    return realTryLock (mutex);
}
constexpr bool locksCounted = true;
#else
constexpr bool locksCounted = false;
#endif

constexpr bool heapCallsCounted = KESTROVA_COUNTS_C_HEAP_CALLS != 0;

using namespace ProcessorTestSupport;

TEST (AudioThreadSafety, CountersSeeAllocationsAndLocks)
{
    const auto counts = count ([]
    {
        auto* p = new int (3);
        delete p;
        const juce::CriticalSection section;
        const juce::ScopedLock lock (section);
    });

    EXPECT_EQ (counts.allocations, 1);
    EXPECT_EQ (counts.releases, 1);
    if (locksCounted)
        EXPECT_EQ (counts.locks, 1);

    static void* volatile block = nullptr;
    const auto heapCounts = count ([]
    {
        block = std::malloc (16);
        block = std::realloc (block, 4096);
        std::free (block);
        block = std::calloc (4, 4);
        std::free (block);
    });

    if (heapCallsCounted)
        EXPECT_EQ (heapCounts.heapCalls, 5);
}

TEST (AudioThreadSafety, BlockCallbackNeitherAllocatesNorLocks)
{
    const auto processor = makeProcessor (48000.0);
    auto& engine = *processor->reverbEngine;

    const auto expectQuiet = [&processor] (juce::AudioBuffer<float>& buffer, const char* what)
    {
        juce::MidiBuffer midi;
        const auto counts = count ([&] { processor->processBlock (buffer, midi); });
        EXPECT_EQ (counts.allocations, 0) << what << ", " << buffer.getNumSamples() << " frames";
        EXPECT_EQ (counts.releases, 0) << what << ", " << buffer.getNumSamples() << " frames";
        EXPECT_EQ (counts.heapCalls, 0) << what << ", " << buffer.getNumSamples() << " frames";
        EXPECT_EQ (counts.locks, 0) << what << ", " << buffer.getNumSamples() << " frames";
    };

    // The first callback recomputes and starts a crossfade.
    auto first = noise (2, 512, 1);
    expectQuiet (first, "first callback");
    EXPECT_GT (engine.crossfadeCounter, 0.0f);

    for (const int frames : { 0, 1, 16, 100, 512, 4096, 30000 })
    {
        auto stereo = noise (2, frames, frames);
        expectQuiet (stereo, "stereo");

        auto mono = noise (1, frames, frames + 1);
        expectQuiet (mono, "mono");
    }

    // A parameter change (outside the counted region: the listener runs on the
    // setting thread) waits for the crossfade to end, then recomputes.
    *processor->sizeParameter = 0.95f;
    while (engine.crossfadeCounter > 0.0f)
    {
        auto buffer = noise (2, 4096, 5);
        expectQuiet (buffer, "during the crossfade");
    }

    auto recompute = noise (2, 256, 6);
    expectQuiet (recompute, "recompute");
    EXPECT_EQ (processor->recomputeFlag.load(), 0);
    EXPECT_EQ (engine.crossfadeCounter, engine.crossfadeLength - 16.0f); // 256 frames: 16 blocks

    setBypass (*processor, true);
    auto bypassed = noise (2, 512, 7);
    expectQuiet (bypassed, "bypassed");
}

// Hosts automate parameters from their audio thread: the change reaches the
// processor's listeners there, and while the editor is open its knobs' and
// bypass button's as well. Apart from the framework's own listener locks
// nothing on that path may lock, allocate or post a message (posting takes
// the message queue's lock and grows its list with malloc); the message thread
// picks the changes up itself.
namespace
{
    // Moves every parameter in turn, four times over, each change followed by
    // a block, on an audio thread of its own; expects nothing counted in any
    // change. Leaves mix at 55 % and bypass on.
    void expectQuietAutomationOnAnAudioThread (PluginProcessor& processor)
    {
        const auto& parameters = processor.getParameters();
        ASSERT_EQ (parameters.size(), 8);

        // The locks that posting a message from another thread takes.
        Counts posting;
        std::thread ([&posting] { posting = count ([] { juce::MessageManager::callAsync ([] {}); }); }).join();
        if (locksCounted)
            ASSERT_FALSE (posting.mutexes.empty());

        struct Change
        {
            int parameterIndex;
            float value;
            Counts counts;
        };

        std::vector<Change> changes;
        changes.reserve (64);

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;

            for (const float value : { 0.2f, 0.9f, 0.2f, 0.55f })
            {
                for (int index = 0; index < parameters.size(); ++index)
                {
                    auto* parameter = parameters[index];
                    buffer.clear();
                    buffer.setSample (0, 0, 0.5f);

                    changes.push_back ({ index, value, count ([&]
                    {
                        parameter->setValueNotifyingHost (value);
                        processor.processBlock (buffer, midi);
                    }) });
                }
            }
        });
        audio.join();

        for (const auto& change : changes)
        {
            SCOPED_TRACE (::testing::Message() << parameters[change.parameterIndex]->getName (100) << " to " << change.value);
            EXPECT_EQ (change.counts.allocations, 0);
            EXPECT_EQ (change.counts.releases, 0);
            EXPECT_EQ (change.counts.heapCalls, 0);

            for (const auto* mutex : change.counts.mutexes)
                EXPECT_EQ (std::count (posting.mutexes.begin(), posting.mutexes.end(), mutex), 0)
                    << "a lock that posting a message takes";
        }
    }
}

TEST (AudioThreadSafety, AutomationOnTheAudioThreadNeitherAllocatesNorPostsMessages)
{
    const auto processor = makeProcessor (48000.0);
    expectQuietAutomationOnAnAudioThread (*processor);

    // The message thread picks the changes up: the last values show.
    runMessageLoopFor (4 * DeferredLabelUpdates::deliveryIntervalMs);
    EXPECT_EQ (processor->mixLabel->getText(), "55%");
    EXPECT_TRUE (processor->bypassButton->getToggleState());
    EXPECT_FALSE (processor->bypassState->isProcessing());
}

// The editor's knobs and bypass button follow their parameters without the
// automating thread posting anything: the message thread moves them on a
// timer of its own, soon after.
TEST (AudioThreadSafety, AutomationWithTheEditorOpenNeitherAllocatesNorPostsMessages)
{
    const auto processor = makeProcessor (48000.0);
    auto panel = openPanel (*processor);
    expectQuietAutomationOnAnAudioThread (*processor);

    // Nothing moved on the automating thread itself.
    EXPECT_FALSE (everyControlShowsItsParameter (*processor, *panel));

    for (int waited = 0; waited < 1000 && ! everyControlShowsItsParameter (*processor, *panel); waited += 10)
        runMessageLoopFor (10);

    EXPECT_TRUE (everyControlShowsItsParameter (*processor, *panel));
    EXPECT_TRUE (processor->bypassButton->getToggleState());
    EXPECT_EQ (processor->mixLabel->getText(), "55%");
    expectEveryLabelShowsItsParameter (*processor, *panel);

    panel.reset();
}
