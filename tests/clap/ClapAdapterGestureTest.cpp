// The adapter compiled into this program around a processor the test can reach,
// so that a change made on the plug-in's side (as the editor makes it) can be
// followed to the host.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if KESTROVA_COUNTS_PLUGIN_ALLOCATIONS
 #include "AllocationCounter.h"
#endif
#include "ClapPluginInstance.h"
#include "ClapTestHost.h"
#include "MouseClicks.h"
#include "PanelShowsParameters.h"
#include "PluginProcessor.h"
#include "WrappedPluginEditor.h"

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

//==============================================================================
namespace
{
   #if JUCE_WINDOWS
    const char* const nativeWindowApi = Clap::windowApiWin32;
   #else
    const char* const nativeWindowApi = Clap::windowApiX11;
   #endif

    // The adapter with the editor open through the host's gui calls, on the
    // component that a host's window embeds, put on the desktop.
    class ClapAdapterWithEditor : public ClapAdapterInProcess
    {
    protected:
        void SetUp() override
        {
            ClapAdapterInProcess::SetUp();
            if (HasFatalFailure())
                return;

            plugin = host->plugin();
            gui = host->pluginExtension<Clap::PluginGui> (Clap::guiExtension);
            ASSERT_NE (gui, nullptr);
            ASSERT_TRUE (gui->create (plugin, nativeWindowApi, false));

            auto* wrapped = dynamic_cast<WrappedPluginEditor*> (processor->getActiveEditor());
            ASSERT_NE (wrapped, nullptr);
            panel = &wrapped->pluginEditor;
            window = wrapped->getParentComponent();
            ASSERT_NE (window, nullptr);

            for (std::uint32_t i = 0; i < params->count (plugin); ++i)
            {
                Clap::ParamInfo info {};
                ASSERT_TRUE (params->getInfo (plugin, i, &info));
                infos.push_back (info);
            }

            ASSERT_EQ (infos.size(), 8u);
        }

        void TearDown() override
        {
            if (gui != nullptr && panel != nullptr)
                gui->destroy (plugin);

            host->runMainLoop (20);
        }

        // Where a point of a child lies in the window's own coordinates.
        juce::Point<float> inWindow (juce::Component& child) const
        {
            return window->getLocalPoint (&child, child.getLocalBounds().getCentre().toFloat());
        }

        const Clap::Plugin* plugin = nullptr;
        const Clap::PluginGui* gui = nullptr;
        PluginEditor* panel = nullptr;
        juce::Component* window = nullptr;
        std::vector<Clap::ParamInfo> infos;
    };
}

// Parameter events arrive inside process, on the host's audio thread, while
// the editor is open: its knobs and bypass button follow them, and nothing on
// that thread allocates or posts a message (posting grows the message queue
// with malloc). The host's main loop runs meanwhile, so anything posted is
// delivered and would be posted again.
TEST_F (ClapAdapterWithEditor, ParameterEventsInProcessMoveTheEditorWithoutAllocatingOrPosting)
{
   #if KESTROVA_COUNTS_PLUGIN_ALLOCATIONS
    // This program holds the adapter, the processor and the framework.
    ASSERT_TRUE (AllocationCounter::watchModuleHolding (reinterpret_cast<const void*> (&juce::MessageManager::getInstance)));
   #endif

    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));
    std::atomic<bool> done { false };
    int faultyBlocks = 0;
    std::string firstFault;

    std::thread audio ([&]
    {
        host->setAudioThread (std::this_thread::get_id());
        plugin->startProcessing (plugin);
        ClapAudioBlock block (2, 256);

        // What repeats with every event is counted: the thread's first call, which
        // makes one C heap call once, is left out.
        plugin->process (plugin, &block.prepare (256));

        for (int round = 0; round < 50; ++round)
        {
            for (size_t index = 0; index < infos.size(); ++index)
            {
                const auto& info = infos[index];
                const auto step = (double) ((round * 7 + (int) index * 3) % 11) / 10.0;
                block.inEvents.clear();
                block.outEvents.clear();
                block.inEvents.add ((std::uint32_t) index * 16, info.id, info.minValue + (info.maxValue - info.minValue) * step);
                const auto& process = block.prepare (256);

               #if KESTROVA_COUNTS_PLUGIN_ALLOCATIONS
                AllocationCounter::start();
               #endif
                const auto status = plugin->process (plugin, &process);
               #if KESTROVA_COUNTS_PLUGIN_ALLOCATIONS
                const auto seen = AllocationCounter::stop();

                if (seen.allocations != 0 || seen.releases != 0 || seen.pluginCHeapCalls != 0)
                {
                    if (faultyBlocks++ == 0)
                        firstFault = "round " + std::to_string (round) + ", parameter " + std::to_string (index) + ": "
                                   + std::to_string (seen.allocations) + " allocations, " + std::to_string (seen.releases)
                                   + " releases, " + std::to_string (seen.pluginCHeapCalls) + " C heap calls";
                }
               #endif

                EXPECT_EQ (status, Clap::processContinue);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }

        plugin->stopProcessing (plugin);
        done = true;
    });

    while (! done.load())
        host->runMainLoop (5);

    audio.join();
    host->setAudioThread (std::this_thread::get_id());
    EXPECT_EQ (faultyBlocks, 0) << firstFault;

    for (int waited = 0; waited < 1000 && ! everyControlShowsItsParameter (*processor, *panel); waited += 10)
        host->runMainLoop (10);

    EXPECT_TRUE (everyControlShowsItsParameter (*processor, *panel));

    expectEveryLabelShowsItsParameter (*processor, *panel);

    plugin->deactivate (plugin);
}

// The user's drag of a knob and click on the bypass button, through the
// window as the windowing system delivers them, reach the host in the next
// process call as one gesture each: its begin, the values, its end.
TEST_F (ClapAdapterWithEditor, DragAndClickInTheEditorReachTheHostAsOneGestureEach)
{
    // At the design size, whatever scale an earlier test left stored: a
    // window larger than the screen gets no mouse events where it lies off
    // the screen on every system.
    ASSERT_TRUE (gui->setSize (plugin, 800, 210));
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_NE (window->getPeer(), nullptr);

    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 128));
    ASSERT_TRUE (plugin->startProcessing (plugin));
    ClapAudioBlock block (2, 128);

    const auto expectOneGestureOn = [&] (Clap::Id id)
    {
        block.outEvents.clear();
        ASSERT_EQ (plugin->process (plugin, &block.prepare (128)), Clap::processContinue);
        const auto& events = block.outEvents.recorded();
        ASSERT_GE (events.size(), 3u);
        EXPECT_EQ (events.front().type, Clap::eventParamGestureBegin);
        EXPECT_EQ (events.back().type, Clap::eventParamGestureEnd);

        for (size_t i = 0; i < events.size(); ++i)
        {
            EXPECT_EQ (events[i].id, id) << "event " << i;
            if (i > 0 && i + 1 < events.size())
                EXPECT_EQ (events[i].type, Clap::eventParamValue) << "event " << i;
        }
    };

    ASSERT_STREQ (PluginEditor::knobPlaces[2].parameterId, "size");
    const auto sizeBefore = processor->sizeParameter->get();
    const auto centre = inWindow (*panel->knobSliders[2]);
    MouseClicks::dragUp (*window, centre, 30.0f);

    EXPECT_GT (processor->sizeParameter->get(), sizeBefore);
    expectOneGestureOn (infos[2].id);

    MouseClicks clicks;
    clicks.click (*window, inWindow (*panel->bypassButton), MouseClicks::left());
    host->runMainLoop (20);
    EXPECT_TRUE (processor->bypassParameter->get());
    expectOneGestureOn (infos[7].id);
    EXPECT_EQ (block.outEvents.recorded().size(), 3u);

    plugin->stopProcessing (plugin);
    plugin->deactivate (plugin);
    window->removeFromDesktop();
}
