#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "TimeLimit.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace
{
    // Bytes handed out by the C run time's heap and not yet given back.
    size_t heapInUse()
    {
       #if defined(_WIN32)
        size_t used = 0;
        _HEAPINFO entry {};
        while (::_heapwalk (&entry) == _HEAPOK)
            if (entry._useflag == _USEDENTRY)
                used += entry._size;

        return used;
       #else
        const auto info = ::mallinfo2();
        return info.uordblks + info.hblkhd;
       #endif
    }

    void createAndRelease()
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        ASSERT_NE (processor, nullptr);
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }
}

// The standalone program's reset releases the processor and makes a new one in
// the same process: nothing may pile up from one instance to the next.
TEST (ProcessorLifecycle, RepeatedCreationLeavesNothingBehind)
{
   #if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps its own heap, which the C run time's counters do not see; its leak checker covers this build";
   #endif

    createAndRelease(); // first use sets up the framework's own singletons
    deliverPostedMessages();
    const auto before = heapInUse();
    ASSERT_GT (before, 0u) << "the heap measurement sees nothing";

    for (int i = 0; i < 8; ++i)
        createAndRelease();

    deliverPostedMessages();
    const auto after = heapInUse();

    EXPECT_LT (after, before + 4096) << "heap grew from " << before << " to " << after << " bytes";
}

namespace
{
    // Makes a processor on a worker thread while this, the message thread,
    // waits for that worker, as a host loading a project in parallel does. The
    // worker also takes a state and runs audio before the message thread is
    // free again. A worker that waits for the message thread would never end:
    // after the time limit the message loop runs to release it, and the test fails.
    std::unique_ptr<PluginProcessor> makeOnAWorkerWhileTheMessageThreadWaits()
    {
        std::unique_ptr<PluginProcessor> processor;
        std::promise<void> made;
        auto madeFuture = made.get_future();

        std::thread worker ([&processor, &made]
        {
            processor = std::make_unique<PluginProcessor>();
            processor->setRateAndBufferSizeDetails (48000.0, 512);
            setParameter (*processor, "mix", 0.5f);
            setParameter (*processor, "size", 0.5f);

            juce::Random random (3);
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;

            for (int block = 0; block < 8; ++block)
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (channel, i, random.nextFloat() - 0.5f);

                processor->processBlock (buffer, midi);
            }

            setParameter (*processor, "bypass", 1.0f);
            made.set_value();
        });

        const bool madeInTime = madeFuture.wait_for (std::chrono::seconds (20)) == std::future_status::ready;

        while (madeFuture.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready)
            runMessageLoopFor (10);

        worker.join();
        EXPECT_TRUE (madeInTime) << "the processor waited for the message thread while that waited for it";
        return processor;
    }

    void expectTheStateTheWorkerLeft (PluginProcessor& processor)
    {
        ASSERT_NE (processor.mixLabel, nullptr);
        EXPECT_EQ (processor.mixLabel->getText(), "50%");
        EXPECT_EQ (processor.sizeLabel->getText(), "68m");
        EXPECT_EQ (processor.inputLabel->getText(), "1.00");
        EXPECT_TRUE (processor.bypassButton->getToggleState());
        EXPECT_GT (processor.roundMeter->inputLevel.load(), 0.0f);
        EXPECT_TRUE (processor.roundMeter->isTimerRunning());

        // Bypassed: the audio passes untouched.
        auto buffer = juce::AudioBuffer<float> (2, 64);
        for (int i = 0; i < 64; ++i)
        {
            buffer.setSample (0, i, 0.25f);
            buffer.setSample (1, i, -0.25f);
        }

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getSample (0, 63), 0.25f);
        EXPECT_EQ (buffer.getSample (1, 63), -0.25f);
    }
}

TEST (ProcessorLifecycle, MadeOnAWorkerWhileTheMessageThreadWaitsForIt)
{
    // The components come on the message thread soon after, without an editor.
    {
        const auto processor = makeOnAWorkerWhileTheMessageThreadWaits();
        ASSERT_NE (processor, nullptr);

        deliverDeferredChanges();
        expectTheStateTheWorkerLeft (*processor);
    }

    // Or at once when the editor is asked for first.
    {
        const auto processor = makeOnAWorkerWhileTheMessageThreadWaits();
        ASSERT_NE (processor, nullptr);

        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        ASSERT_NE (editor, nullptr);
        expectTheStateTheWorkerLeft (*processor);
        deliverDeferredChanges();
        expectTheStateTheWorkerLeft (*processor);
    }

    deliverPostedMessages();
}

namespace
{
    // One round of a host that makes a processor on a worker, runs a few
    // blocks and deletes it there without the message-manager lock (as the
    // framework's Windows plug-in wrappers do), while the message thread runs
    // its loop: it makes the processor's components, runs its timers and
    // delivers its label texts. The host's message thread changes a parameter
    // while the processor is live in the rounds that move parameters, and
    // keeps its own record of which processor is live.
    void makeUseAndDeleteOnAWorker (int round, std::chrono::microseconds lifetime, bool moveParameters)
    {
        std::mutex hostRecord;
        PluginProcessor* live = nullptr;
        std::atomic<bool> deleted { false };

        std::thread worker ([&]
        {
            auto processor = std::make_unique<PluginProcessor>();
            processor->setRateAndBufferSizeDetails (48000.0, 256);

            {
                const std::lock_guard<std::mutex> lock (hostRecord);
                live = processor.get();
            }

            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;

            for (int block = 0; block < 3; ++block)
            {
                if (moveParameters)
                {
                    setParameter (*processor, "size", (float) ((round + block) % 5) * 0.1f + 0.4f);
                    setParameter (*processor, "bypass", (float) (block % 2));
                }

                buffer.clear();
                buffer.setSample (0, 0, 0.5f);
                processor->processBlock (buffer, midi);
            }

            std::this_thread::sleep_for (lifetime);

            {
                const std::lock_guard<std::mutex> lock (hostRecord);
                live = nullptr;
            }

            processor.reset();
            deleted = true;
        });

        for (int turn = 0; ! deleted; ++turn)
        {
            if (moveParameters)
            {
                const std::lock_guard<std::mutex> lock (hostRecord);

                if (live != nullptr)
                    setParameter (*live, "mix", (float) (turn % 10) * 0.1f);
            }

            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        worker.join();
    }
}

// Deleted before its components are made, while the message thread makes
// them, or after, while its timers run and its label texts are on their way:
// nothing on the message thread touches the processor once it is gone.
TEST (ProcessorLifecycle, MadeAndDeletedOnAWorkerWhileTheMessageLoopRuns)
{
    using namespace std::chrono_literals;
    const std::chrono::microseconds lifetimes[] = { 0us, 100us, 300us, 700us, 1500us, 3ms, 8ms, 45ms };

    // Each processor zeroes its delay lines (170 MB): a round takes a good
    // part of a second on a loaded machine. A round that deadlocks stops the
    // program. Under Wine a round takes about four times as long: the
    // Windows run makes fewer rounds, still every lifetime with and without
    // moving parameters three times over.
   #if JUCE_WINDOWS
    constexpr int rounds = 48;
   #else
    constexpr int rounds = 200;
   #endif

    for (int round = 0; round < rounds; ++round)
        finishWithin (std::chrono::seconds (30), "round " + std::to_string (round) + " of making and deleting on a worker", [&]
        {
            makeUseAndDeleteOnAWorker (round, lifetimes[round % std::size (lifetimes)], (round / 8) % 2 == 1);
        });

    // What the processors left to the message thread goes now.
    deliverDeferredChanges();
}

namespace
{
    // Listens to the state tree through a handle of its own. The first time the
    // message thread writes a parameter's value into the tree, it lets a worker
    // delete the processor and waits a while inside that write for the
    // deletion to end, noting whether it did.
    class DeletionDuringATreeWrite final : public juce::ValueTree::Listener
    {
    public:
        std::atomic<bool> writing { false };
        std::atomic<bool> deleted { false };
        bool deletedDuringTheWrite = false;

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override
        {
            if (writing || ! tree.hasType ("PARAM") || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
                return;

            writing = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (500);

            while (! deleted && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            deletedDuringTheWrite = deleted;
        }
    };
}

namespace
{
    // Notes the thread on which each watched component is destroyed.
    class DestructionThreads final : public juce::ComponentListener
    {
    public:
        void watch (juce::Component* component, std::string name)
        {
            ASSERT_NE (component, nullptr) << name;
            names[component] = std::move (name);
            component->addComponentListener (this);
        }

        void componentBeingDeleted (juce::Component& component) override
        {
            const std::lock_guard<std::mutex> lock (mutex);
            threads[names[&component]] = std::this_thread::get_id();
        }

        std::map<std::string, std::thread::id> destroyed() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return threads;
        }

        std::map<juce::Component*, std::string> names;

    private:
        mutable std::mutex mutex;
        std::map<std::string, std::thread::id> threads;
    };
}

// A host deletes the processor on a worker while its message thread waits for
// that worker: the processor's components (made on the message thread) go
// there afterwards, never on the worker, and what they do as they go touches
// nothing the worker has freed (the sanitizer build sees any such touch).
TEST (ProcessorLifecycle, DeletedOnAWorkerWhileTheMessageThreadWaitsItsComponentsGoOnTheMessageThreadAfter)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto& plugin = dynamic_cast<PluginProcessor&> (*processor);

    DestructionThreads record;
    record.watch (plugin.roundMeter.get(), "round meter");
    record.watch (plugin.bypassButton.get(), "bypass button");
    record.watch (plugin.bypassImageOff.get(), "bypass image off");
    record.watch (plugin.bypassImageOn.get(), "bypass image on");
    for (auto* label : { plugin.inputLabel.get(), plugin.densityLabel.get(), plugin.preDelayLabel.get(), plugin.sizeLabel.get(),
                         plugin.decayLabel.get(), plugin.mixLabel.get(), plugin.outputLabel.get() })
        record.watch (label, label != nullptr ? label->getName().toStdString() : "a label");

    ASSERT_EQ (record.names.size(), 11u);

    std::thread worker ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        juce::MidiBuffer midi;

        setParameter (plugin, "bypass", 1.0f);
        processor->processBlock (buffer, midi);
        setParameter (plugin, "bypass", 0.0f);
        processor->processBlock (buffer, midi);

        processor.reset();
    });
    worker.join();

    EXPECT_TRUE (record.destroyed().empty()) << "components destroyed on the deleting worker";

    deliverPostedMessages();

    const auto destroyed = record.destroyed();
    EXPECT_EQ (destroyed.size(), record.names.size());

    for (const auto& [name, thread] : destroyed)
        EXPECT_EQ (thread, std::this_thread::get_id()) << name << " was destroyed off the message thread";
}

// The framework writes parameter values into the state tree from the message
// thread. A host deleting the processor on a worker meanwhile (without the
// message-manager lock) must find that write ended before the processor goes.
TEST (ProcessorLifecycle, DeletedOnAWorkerWhileTheMessageThreadWritesTheStateTree)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto& plugin = dynamic_cast<PluginProcessor&> (*processor);

    DeletionDuringATreeWrite listener;
    juce::ValueTree watched = plugin.valueTreeState.state;
    watched.addListener (&listener);

    // The message loop runs only once the worker waits: the first write, from
    // whichever timer comes first, is the one the worker deletes during.
    setParameter (plugin, "mix", 0.3f);

    std::thread worker ([&]
    {
        while (! listener.writing)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        processor.reset();
        listener.deleted = true;
    });

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (! listener.deleted && std::chrono::steady_clock::now() < giveUp)
        runMessageLoopFor (10);

    // A write that never came leaves the worker waiting: it is let go here.
    const bool wrote = listener.writing.exchange (true);
    worker.join();
    watched.removeListener (&listener);

    EXPECT_TRUE (wrote) << "no parameter value reached the state tree within 10 s";
    EXPECT_FALSE (listener.deletedDuringTheWrite) << "the processor was deleted while the message thread wrote its state tree";
    deliverPostedMessages();
}
