#include <gtest/gtest.h>

#include "ProcessorTestSupport.h"
#include "TestHelpers.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

using namespace ProcessorTestSupport;

namespace
{
    juce::AudioBuffer<float> noiseBlock (int seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (2, 512);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, random.nextFloat() - 0.5f);

        return buffer;
    }

    // True when a block of noise comes out untouched: bypassed.
    bool passesUntouched (PluginProcessor& processor, int seed)
    {
        const auto input = noiseBlock (seed);
        auto buffer = input;
        process (processor, buffer);
        return sameBuffer (buffer, input);
    }

    // Waits on the message thread, delivering one message at a time, until the
    // processor's components exist; the caller looks at once, before any
    // timer that their making starts has had a turn.
    bool deliverUntilTheComponentsExist (PluginProcessor& processor)
    {
        const auto end = juce::Time::getMillisecondCounter() + 5000;

        while (processor.bypassButton == nullptr && juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);

        return processor.bypassButton != nullptr;
    }
}

// A host automates bypass on its audio thread while its message thread is
// busy for 2 s (loading a project, a slow dialog): the audio is bypassed from
// the block the change comes with, not once the message thread is free.
TEST (Bypass, AutomationOnTheAudioThreadTakesEffectWhileTheMessageThreadIsBusy)
{
    const auto processor = makeProcessor (48000.0);
    ASSERT_NE (processor->bypassButton, nullptr);

    constexpr int blocks = 90;
    constexpr int bypassBlock = 40;
    const auto blockDuration = std::chrono::microseconds (512 * 1000000 / 48000);
    std::string bypassed (blocks, '?'), expected (blocks, '-');
    std::fill (expected.begin() + bypassBlock, expected.end(), 'B');

    std::thread audio ([&]
    {
        auto next = std::chrono::steady_clock::now();

        for (int block = 0; block < blocks; ++block)
        {
            if (block == bypassBlock)
                processor->bypassParameter->setValueNotifyingHost (1.0f);

            bypassed[(size_t) block] = passesUntouched (*processor, block) ? 'B' : '-';
            std::this_thread::sleep_until (next += blockDuration);
        }
    });

    // The message thread is busy, and then waits for the audio thread.
    std::this_thread::sleep_for (std::chrono::seconds (2));
    audio.join();

    // One character a block: B bypassed, - processed.
    EXPECT_EQ (bypassed, expected);

    EXPECT_FALSE (processor->bypassButton->getToggleState()) << "the message thread has not looked yet";
    deliverDeferredChanges();
    EXPECT_TRUE (processor->bypassButton->getToggleState());
}

// A host loads a project on a worker: the processor is made there and given
// a state with bypass on. Its first block is bypassed, and so is every block
// after, and the button shows bypass on as soon as the message thread has
// made it.
TEST (Bypass, ProcessorLoadedOnAWorkerWithBypassOnIsBypassedFromItsFirstBlock)
{
    juce::MemoryBlock state;
    {
        PluginProcessor saved;
        setBypass (saved, true);
        saved.getStateInformation (state);
    }

    std::unique_ptr<PluginProcessor> processor;
    bool firstBlockBypassed = false;

    std::thread worker ([&]
    {
        processor = std::make_unique<PluginProcessor>();
        processor->setStateInformation (state.getData(), (int) state.getSize());
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        firstBlockBypassed = passesUntouched (*processor, 1);
    });
    worker.join();

    EXPECT_TRUE (firstBlockBypassed);
    ASSERT_TRUE (deliverUntilTheComponentsExist (*processor));
    EXPECT_TRUE (processor->bypassButton->getToggleState());
    EXPECT_TRUE (passesUntouched (*processor, 2));

    deliverDeferredChanges();
    EXPECT_TRUE (processor->bypassButton->getToggleState());
    EXPECT_TRUE (passesUntouched (*processor, 3));
}
