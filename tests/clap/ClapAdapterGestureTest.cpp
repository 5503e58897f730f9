// The adapter compiled into this program around a processor the test can reach,
// so that a change made on the plug-in's side (as the editor makes it) can be
// followed to the host.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ClapPluginInstance.h"
#include "ClapTestHost.h"
#include "PluginProcessor.h"

namespace
{
    // A processor whose tail follows the decay dial, so that changes can be seen.
    class ProcessorWithChangingTail : public PluginProcessor
    {
    public:
        double getTailLengthSeconds() const override { return 10.0 * decayParameter->get(); }
    };

    const char* const features[] { "audio-effect", nullptr };
    const Clap::PluginDescriptor descriptor { Clap::ourVersion, "test.adapter", "Adapter", "Test", "", "", "", "1", "", features };

    class ClapAdapterInProcess : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // This program's own message loop is the plug-in's: the host drives it by timer.
            ClapHostFeatures features;
            features.posixFdSupport = false;
            host = std::make_unique<ClapTestHost> (features);

            auto* instance = new ClapPluginInstance (*host->get(), descriptor, [this]
            {
                processor = new ProcessorWithChangingTail();
                return processor;
            });

            ASSERT_NE (host->adoptPlugin (instance->getClapPlugin()), nullptr);
            ASSERT_NE (processor, nullptr);
            params = host->pluginExtension<Clap::PluginParams> (Clap::paramsExtension);
            ASSERT_NE (params, nullptr);

            Clap::ParamInfo info {};
            ASSERT_TRUE (params->getInfo (host->plugin(), 4, &info));
            decayId = info.id;
        }

        // What an editor's knob does when it is turned.
        void turnDecayKnob (float plainValue)
        {
            auto* decay = processor->decayParameter;
            decay->beginChangeGesture();
            decay->setValueNotifyingHost (decay->convertTo0to1 (plainValue));
            decay->endChangeGesture();
        }

        void expectGestureAndValue (const ClapOutputEvents& out, double value)
        {
            const auto& events = out.recorded();
            ASSERT_EQ (events.size(), 3u);
            EXPECT_EQ (events[0].type, Clap::eventParamGestureBegin);
            EXPECT_EQ (events[1].type, Clap::eventParamValue);
            EXPECT_NEAR (events[1].value, value, 1.0e-6);
            EXPECT_EQ (events[2].type, Clap::eventParamGestureEnd);

            for (const auto& event : events)
                EXPECT_EQ (event.id, decayId);
        }

        std::unique_ptr<ClapTestHost> host;
        PluginProcessor* processor = nullptr;
        const Clap::PluginParams* params = nullptr;
        Clap::Id decayId = Clap::invalidId;
    };
}

TEST_F (ClapAdapterInProcess, EditorChangeReachesAnInactiveHostThroughAFlush)
{
    turnDecayKnob (0.6f);
    EXPECT_GT (host->flushRequests.load(), 0);

    ClapInputEvents in;
    ClapOutputEvents out;
    params->flush (host->plugin(), in.get(), out.get());
    expectGestureAndValue (out, 0.6);

    // Nothing is sent twice.
    ClapOutputEvents again;
    params->flush (host->plugin(), in.get(), again.get());
    EXPECT_TRUE (again.recorded().empty());
}

TEST_F (ClapAdapterInProcess, EditorChangeReachesAnActiveHostThroughProcess)
{
    const auto* plugin = host->plugin();
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 128));
    ASSERT_TRUE (plugin->startProcessing (plugin));

    turnDecayKnob (0.45f);

    ClapAudioBlock block (2, 128);
    ASSERT_EQ (plugin->process (plugin, &block.prepare (128)), Clap::processContinue);
    expectGestureAndValue (block.outEvents, 0.45);

    // A value from the host is applied and not sent back.
    block.outEvents.clear();
    block.inEvents.add (10, decayId, 0.3);
    ASSERT_EQ (plugin->process (plugin, &block.prepare (128)), Clap::processContinue);
    EXPECT_TRUE (block.outEvents.recorded().empty());
    EXPECT_NEAR (processor->decayParameter->get(), 0.3f, 1.0e-6f);

    plugin->stopProcessing (plugin);
    plugin->deactivate (plugin);
}

TEST_F (ClapAdapterInProcess, StateLoadIsNotSentBackAsChanges)
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    turnDecayKnob (0.7f);

    ClapInputEvents in;
    ClapOutputEvents drained;
    params->flush (host->plugin(), in.get(), drained.get());

    ClapMemoryStreams reader;
    reader.toRead = state;
    ASSERT_TRUE (host->pluginExtension<Clap::PluginState> (Clap::stateExtension)->load (host->plugin(), reader.input()));
    EXPECT_NEAR (processor->decayParameter->get(), 0.33f, 1.0e-6f);

    ClapOutputEvents out;
    params->flush (host->plugin(), in.get(), out.get());
    EXPECT_TRUE (out.recorded().empty());
}

TEST_F (ClapAdapterInProcess, TailChangesAreToldToTheHostFromProcess)
{
    const auto* plugin = host->plugin();
    const auto* tail = host->pluginExtension<Clap::PluginSampleCount> (Clap::tailExtension);
    ASSERT_NE (tail, nullptr);
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 128));
    ASSERT_TRUE (plugin->startProcessing (plugin));
    const auto expectedTail = [this] { return (std::uint32_t) std::ceil (10.0 * processor->decayParameter->get() * 48000.0); };

    ClapAudioBlock block (2, 128);
    ASSERT_EQ (plugin->process (plugin, &block.prepare (128)), Clap::processContinue);
    host->runMainLoop (20);
    const int changesBefore = host->tailChanges.load();

    // A host's value: told within the same process call.
    block.inEvents.add (0, decayId, 0.5);
    ASSERT_EQ (plugin->process (plugin, &block.prepare (128)), Clap::processContinue);
    EXPECT_EQ (host->tailChanges.load(), changesBefore + 1);
    EXPECT_EQ (tail->get (plugin), expectedTail());

    // The same value again changes nothing, nor does the main thread's turn.
    ASSERT_EQ (plugin->process (plugin, &block.prepare (128)), Clap::processContinue);
    host->runMainLoop (20);
    EXPECT_EQ (host->tailChanges.load(), changesBefore + 1);

    // The editor's change: told by the next process call.
    block.inEvents.clear();
    turnDecayKnob (0.7f);
    host->runMainLoop (20);
    EXPECT_EQ (host->tailChanges.load(), changesBefore + 1);
    ASSERT_EQ (plugin->process (plugin, &block.prepare (128)), Clap::processContinue);
    EXPECT_EQ (host->tailChanges.load(), changesBefore + 2);
    EXPECT_EQ (tail->get (plugin), expectedTail());

    plugin->stopProcessing (plugin);
    plugin->deactivate (plugin);
}
