#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "LoadedModule.h"

#if KESTROVA_COUNTS_PLUGIN_ALLOCATIONS
 #include <dlfcn.h>

 #include "AllocationCounter.h"
 #include "HostBlockPlan.h"
#endif

namespace
{
    // The bundle folder: <bundle>/Contents/<architecture>/<binary>.
    juce::File vst3Bundle()
    {
        return juce::File (KESTROVA_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    // What JUCE's host takes as the plug-in's file: the module file inside the
    // bundle on Windows, the bundle folder elsewhere.
    juce::String vst3PluginPath()
    {
       #if JUCE_WINDOWS
        return juce::File (KESTROVA_VST3_BINARY).getFullPathName();
       #else
        return vst3Bundle().getFullPathName();
       #endif
    }

    class Vst3Hosting : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (vst3Bundle().isDirectory()) << vst3Bundle().getFullPathName();

            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, vst3PluginPath());
            ASSERT_EQ (found.size(), 1);
            description = *found[0];

            juce::String error;
            instance = format.createInstanceFromDescription (description, 44100.0, 512, error);
            ASSERT_NE (instance, nullptr) << error;
        }

        juce::VST3PluginFormat format;
        juce::PluginDescription description;
        std::unique_ptr<juce::AudioPluginInstance> instance;
    };

    juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    }

   #if KESTROVA_COUNTS_PLUGIN_ALLOCATIONS
    // Any address inside the loaded VST3 binary.
    const void* vst3ModuleAddress()
    {
        void* handle = ::dlopen (KESTROVA_VST3_BINARY, RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr)
            return nullptr;

        const void* entry = ::dlsym (handle, "GetPluginFactory");
        ::dlclose (handle);
        return entry;
    }
   #endif
}

TEST_F (Vst3Hosting, DescribesTheEffect)
{
    EXPECT_EQ (description.name, "Kestrova");
    EXPECT_EQ (description.manufacturerName, "Orvandt");
    EXPECT_EQ (description.version, "1.2.5");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Reverb")) << description.category;
    EXPECT_EQ (instance->getName(), "Kestrova");
}

TEST_F (Vst3Hosting, ListsTheEightParametersInHostOrder)
{
    const juce::StringArray expected { "Input", "Pre-Delay", "Size", "Density", "Decay", "Mix", "Output", "Bypass" };

    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), expected.size());

    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (parameters[i]->getName (100), expected[i]) << "parameter " << i;

    EXPECT_EQ (instance->getBypassParameter(), parameters[7]);
}

TEST_F (Vst3Hosting, AcceptsOnlyMatchingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo())));
}

TEST_F (Vst3Hosting, ProcessesABlockAndRoundTripsItsState)
{
    instance->prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));

    instance->releaseResources();

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    EXPECT_GT (state.getSize(), 8u);
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

namespace
{
    // Processes the buffer as consecutive blocks of at most pieceSize frames
    // (one empty block for an empty buffer).
    void processInPieces (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int pieceSize)
    {
        juce::MidiBuffer midi;
        int start = 0;

        do
        {
            const int length = std::min (pieceSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            plugin.processBlock (piece, midi);
            start += length;
        }
        while (start < buffer.getNumSamples());
    }

    // Where two buffers of the same shape first differ, or an empty text.
    std::string firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (channel, i) != b.getSample (channel, i))
                    return "channel " + std::to_string (channel) + ", frame " + std::to_string (i) + ": "
                           + std::to_string (a.getSample (channel, i)) + " against " + std::to_string (b.getSample (channel, i));

        return {};
    }
}

// Some hosts send blocks longer than the largest they prepared the effect for.
// The effect takes such a block in pieces of the prepared size: what it returns
// equals the same input given to a second instance in blocks of those sizes, a
// parameter change sent with the long block takes effect in it, nothing is
// allocated, and normal blocks go on as before. (A host's heap corrupted by a
// block written past the effect's buffers shows as a crash, or, in the
// sanitizer build, a finding.)
TEST_F (Vst3Hosting, BlocksLongerThanPreparedAreProcessedInPiecesOfThePreparedSize)
{
    constexpr int prepared = 256;
    juce::String error;
    const auto reference = format.createInstanceFromDescription (description, 48000.0, prepared, error);
    ASSERT_NE (reference, nullptr) << error;

    instance->prepareToPlay (48000.0, prepared);
    reference->prepareToPlay (48000.0, prepared);

   #if KESTROVA_COUNTS_PLUGIN_ALLOCATIONS
    ASSERT_TRUE (AllocationCounter::watchModuleHolding (vst3ModuleAddress()));
   #endif

    struct Step
    {
        int frames;
        const char* parameterId; // changed together with the block, or nullptr
        float value;
    };

    // The sizes, an empty call and a normal block after them; then changes of
    // the room and of bypass sent with long blocks.
    const Step steps[] { { 257, nullptr, 0.0f },   { 512, nullptr, 0.0f }, { 2048, nullptr, 0.0f },
                         { 0, nullptr, 0.0f },     { 8192, nullptr, 0.0f }, { prepared, nullptr, 0.0f },
                         { 4000, "Size", 0.1f },   { 1000, "Bypass", 1.0f }, { 700, "Bypass", 0.0f },
                         { prepared, nullptr, 0.0f } };

    const auto parameterNamed = [] (juce::AudioPluginInstance& plugin, const char* name) -> juce::AudioProcessorParameter*
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (100) == name)
                return parameter;

        return nullptr;
    };

    juce::Random random (11);
    juce::MidiBuffer midi;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (std::to_string (step.frames) + " frames" + (step.parameterId != nullptr ? std::string (", ") + step.parameterId : ""));

        juce::AudioBuffer<float> input (2, step.frames);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < step.frames; ++i)
                input.setSample (channel, i, random.nextFloat() - 0.5f);

        juce::AudioBuffer<float> whole (input), inPieces (input);

        if (step.parameterId != nullptr)
        {
            for (auto* plugin : { instance.get(), reference.get() })
            {
                auto* parameter = parameterNamed (*plugin, step.parameterId);
                ASSERT_NE (parameter, nullptr);
                parameter->setValueNotifyingHost (step.value);
            }
        }

       #if KESTROVA_COUNTS_PLUGIN_ALLOCATIONS
        const auto counts = AllocationCounter::count ([&] { instance->processBlock (whole, midi); });
        EXPECT_EQ (counts.pluginAllocations, 0);
        EXPECT_EQ (counts.pluginReleases, 0);
        EXPECT_EQ (counts.pluginCHeapCalls, 0);
       #else
        instance->processBlock (whole, midi);
       #endif

        processInPieces (*reference, inPieces, prepared);

        EXPECT_EQ (firstDifference (whole, inPieces), "");

        if (step.parameterId != nullptr && juce::String (step.parameterId) == "Bypass")
        {
            if (step.value > 0.5f)
                EXPECT_EQ (firstDifference (whole, input), "") << "bypass sent with the block did not pass it through";
            else
                EXPECT_NE (firstDifference (whole, input), "") << "bypass switched off with the block left it passed through";
        }
    }

    reference->releaseResources();
    instance->releaseResources();
}

// A host opens the effect's window, puts it on the screen, resizes it and
// closes it again, several times over, while its audio thread keeps running.
TEST_F (Vst3Hosting, EditorOpensResizesAndClosesWhileAudioRuns)
{
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (44100.0, 512);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);

        while (running.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, random.nextFloat() - 0.5f);

            instance->processBlock (buffer, midi);
            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    const auto runMessages = [] (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    };

    int lastWidth = 0;

    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;

        // The first opening has the design size, later ones the size last seen.
        if (round == 0)
        {
            EXPECT_EQ (editor->getWidth(), 800);
            EXPECT_EQ (editor->getHeight(), 210);
        }
        else
        {
            EXPECT_EQ (editor->getWidth(), lastWidth) << "round " << round;
        }

        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        runMessages (300);

        // The effect keeps its aspect ratio: the width it settles on may differ
        // from the one asked for by a pixel or two.
        editor->setSize (1000 + 100 * round, (1000 + 100 * round) * 210 / 800);
        runMessages (300);
        EXPECT_NEAR (editor->getWidth(), 1000 + 100 * round, 2) << "round " << round;
        lastWidth = editor->getWidth();

        editor.reset();
        runMessages (100);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    instance->releaseResources();
}

#if KESTROVA_COUNTS_PLUGIN_ALLOCATIONS
TEST_F (Vst3Hosting, AllocationCounterSeesThePluginsOwnAllocations)
{
    ASSERT_TRUE (AllocationCounter::watchModuleHolding (vst3ModuleAddress()));

    // Writing the state builds an XML tree inside the plug-in.
    juce::MemoryBlock state;
    const auto counts = AllocationCounter::count ([&] { instance->getStateInformation (state); });
    EXPECT_GT (counts.pluginAllocations, 0);
    EXPECT_GT (counts.pluginReleases, 0);
}

TEST_F (Vst3Hosting, ProcessAndAutomationNeitherAllocateNorFreeInAnyBlockSizeOrLayout)
{
    ASSERT_TRUE (AllocationCounter::watchModuleHolding (vst3ModuleAddress()));

    constexpr int maximumFrames = 4096;
    auto& parameters = instance->getParameters();

    for (const auto& set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        SCOPED_TRACE (set.getDescription().toStdString());
        instance->releaseResources();
        ASSERT_TRUE (instance->setBusesLayout (layoutOf (set, set)));
        instance->prepareToPlay (48000.0, maximumFrames);

        const int channels = set.size();
        juce::AudioBuffer<float> storage (channels, maximumFrames);
        juce::MidiBuffer midi;
        juce::Random random (channels);

        // The host's audio thread sets parameters before its blocks, as
        // automation does; the plug-in takes the change on that thread.
        juce::String firstFault;
        std::thread audio ([&]
        {
            int block = 0;
            for (const auto& step : hostBlockPlan (1000, maximumFrames, parameters.size(), (std::uint32_t) channels))
            {
                juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), channels, step.frames);
                for (int channel = 0; channel < channels; ++channel)
                    for (int i = 0; i < step.frames; ++i)
                        buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

                // The hosting side may allocate on its own account; what counts is the plug-in.
                const auto counts = AllocationCounter::count ([&]
                {
                    if (step.parameterIndex >= 0)
                        parameters[step.parameterIndex]->setValueNotifyingHost (step.parameterValue);

                    instance->processBlock (buffer, midi);
                });

                if (counts.pluginAllocations != 0 || counts.pluginReleases != 0 || counts.pluginCHeapCalls != 0)
                {
                    firstFault << "block " << block << ", " << step.frames << " frames, parameter " << step.parameterIndex
                               << ": " << counts.pluginAllocations << " allocations, " << counts.pluginReleases
                               << " releases, " << counts.pluginCHeapCalls << " C heap calls";
                    break;
                }

                ++block;
            }
        });
        audio.join();
        EXPECT_TRUE (firstFault.isEmpty()) << firstFault;

        // The message thread picks the changes up.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    instance->releaseResources();
}

// Hosts automate with the effect's window open. Its knobs and bypass button
// follow their parameters, and still nothing the plug-in does on the audio
// thread allocates or posts a message (posting grows the message queue with
// malloc). The host's message thread runs meanwhile, as a host's does, so
// that anything posted is delivered and would be posted again.
TEST_F (Vst3Hosting, AutomationWithTheEditorOpenNeitherAllocatesNorPosts)
{
    ASSERT_TRUE (AllocationCounter::watchModuleHolding (vst3ModuleAddress()));
    instance->prepareToPlay (48000.0, 256);

    auto* messageManager = juce::MessageManager::getInstance();
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    messageManager->runDispatchLoopUntil (100);

    auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), 8);

    std::atomic<bool> done { false };
    int faultyChanges = 0;
    juce::String firstFault;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int round = 0; round < 50; ++round)
        {
            for (int index = 0; index < parameters.size(); ++index)
            {
                const auto value = (float) ((round * 7 + index * 3) % 11) / 10.0f;
                buffer.clear();
                buffer.setSample (0, 0, 0.5f);

                const auto counts = AllocationCounter::count ([&]
                {
                    parameters[index]->setValueNotifyingHost (value);
                    instance->processBlock (buffer, midi);
                });

                if (counts.pluginAllocations != 0 || counts.pluginReleases != 0 || counts.pluginCHeapCalls != 0)
                {
                    if (faultyChanges++ == 0)
                        firstFault << "round " << round << ", parameter " << index << ": " << counts.pluginAllocations
                                   << " allocations, " << counts.pluginReleases << " releases, "
                                   << counts.pluginCHeapCalls << " C heap calls";
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }

        done = true;
    });

    while (! done.load())
        messageManager->runDispatchLoopUntil (5);

    audio.join();
    EXPECT_EQ (faultyChanges, 0) << firstFault;

    editor.reset();
    messageManager->runDispatchLoopUntil (50);
    instance->releaseResources();
}

#endif

TEST_F (Vst3Hosting, ReportsTheReverbTail)
{
    instance->prepareToPlay (48000.0, 512);

    // The hosting side reads the plug-in's tail samples and divides by the rate.
    const double tail = instance->getTailLengthSeconds();
    EXPECT_GT (tail, 1.0);
    EXPECT_LT (tail, 60.0);

    instance->releaseResources();
}

// Hosts load and unload plug-in modules again and again in one process; any
// window, timer or shared object the module leaves behind crashes the host
// once the module's code is gone.
TEST (Vst3ModuleUnload, EditorAndModuleUnloadCleanlyTwentyTimes)
{
    auto* messageManager = juce::MessageManager::getInstance();
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, vst3PluginPath());
    ASSERT_EQ (found.size(), 1);

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        {
            juce::String error;
            auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
            ASSERT_NE (instance, nullptr) << error;
            instance->prepareToPlay (48000.0, 512);

            {
                std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
                ASSERT_NE (editor, nullptr);
                EXPECT_GT (editor->getWidth(), 0);
                editor->addToDesktop (0);
                editor->setVisible (true);
                messageManager->runDispatchLoopUntil (50);
            }

            messageManager->runDispatchLoopUntil (10);
            instance->releaseResources();
        }

        // The hosting side keeps every module it opened until it shuts down;
        // letting it go now closes the module.
        juce::DeletedAtShutdown::deleteAll();
        EXPECT_FALSE (isModuleLoaded (KESTROVA_VST3_BINARY)) << "the module stayed loaded";
    }
}
