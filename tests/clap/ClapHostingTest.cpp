/*
 * Loads the plug-in's CLAP module through a test host and drives it as a host would, checking the
 * factory and descriptor, lifecycles, audio ports, parameters and their text, state, tail
 * reporting, the embedded editor and, when enabled, allocation during process. The ClapHosting
 * fixture loads the module for each test, and makeInstance creates instances from its factory. The
 * helpers below read parameter infos and values in host order, set values by flush, select a
 * channel configuration and fill input with noise. Each instance is activated before
 * startProcessing and process, then stopped and deactivated in reverse order, and any thread that
 * processes is first named to the host with setAudioThread. The sound test runs the same input and
 * parameter changes through the CLAP and through the JUCE processor created directly, and demands
 * identical bits.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#if KESTROVA_COUNTS_PLUGIN_ALLOCATIONS
 #include "AllocationCounter.h"
#endif
#include "ClapTestHost.h"
#include "PluginProcessor.h"
#include "ProcessorTestSupport.h"

namespace
{
    // The only id the factory is expected to create; every test instance is made from it.
    constexpr const char* pluginId = "com.orvandt.kestrova";

    // The parameters in host order, as the VST3 host test lists them, with
    // their ranges and defaults.
    struct ExpectedParameter
    {
        // The parameter's string id; the tests expect its juce::String hashCode, cast to Clap::Id,
        // as the CLAP parameter id.
        const char* id;
        const char* name;
        // Plain values in the parameter's own units, e.g. pre-delay from 0 to 320, compared with
        // the host's infos and values within 1.0e-6.
        double minimum, maximum, defaultValue;
    };

    // Indices into this table are the same indices used into parameterInfos results throughout the
    // tests (2 size, 4 decay, 5 mix, 6 output), so the order must match the plug-in's. Bypass must
    // stay last, because the bypass flag is expected only at parameterCount - 1.
    const ExpectedParameter expectedParameters[] {
        { "input",     "Input",     0.0,   1.5,   1.0 },
        { "pre-delay", "Pre-Delay", 0.0,   320.0, 0.0 },
        { "size",      "Size",      0.33,  1.0,   0.833 },
        { "density",   "Density",   0.0,   0.8,   0.5 },
        { "decay",     "Decay",     0.212, 0.8,   0.33 },
        { "mix",       "Mix",       0.0,   1.0,   1.0 },
        { "output",    "Output",    0.0,   1.5,   1.0 },
        { "bypass",    "Bypass",    0.0,   1.0,   0.0 },
    };

    // Eight; parameterCount - 1 is both the bypass index and the count of dials before it, which
    // the loops that change every parameter but bypass rely on.
    constexpr int parameterCount = (int) std::size (expectedParameters);

    // Asks the params extension for each index in turn and keeps the infos it returns, in the
    // plug-in's order. An index whose getInfo fails is skipped, so the result can be shorter than
    // count, and a missing extension gives an empty vector.
    std::vector<Clap::ParamInfo> parameterInfos (const ClapTestHost& host)
    {
        std::vector<Clap::ParamInfo> infos;
        const auto* params = host.pluginExtension<Clap::PluginParams> (Clap::paramsExtension);
        const auto* plugin = host.plugin();

        // The null check sits in the loop condition, so a plug-in without the extension ends the
        // loop before count is called.
        for (std::uint32_t i = 0; params != nullptr && i < params->count (plugin); ++i)
        {
            Clap::ParamInfo info {};
            if (params->getInfo (plugin, i, &info))
                infos.push_back (info);
        }

        return infos;
    }

    // Reads the current value of each parameter, in the order of parameterInfos. A failed getValue
    // is recorded as a test failure and leaves -1.0 in its place, so the vector still has one
    // entry per info.
    std::vector<double> parameterValues (const ClapTestHost& host)
    {
        std::vector<double> values;
        // Never dereferenced when the extension is missing, since parameterInfos is then empty and
        // the loop does not run.
        const auto* params = host.pluginExtension<Clap::PluginParams> (Clap::paramsExtension);

        for (const auto& info : parameterInfos (host))
        {
            double value = -1.0;
            EXPECT_TRUE (params->getValue (host.plugin(), info.id, &value));
            values.push_back (value);
        }

        return values;
    }

    // Sets values while the plug-in is inactive, through a parameter flush.
    void flushValues (ClapTestHost& host, const std::vector<std::pair<int, double>>& indexAndValue)
    {
        // Each pair is an index in host order and a plain value, and every event is stamped at
        // time 0. The flush must answer with no output events, so a plug-in that echoed the host's
        // own values back fails here. Indices are not range-checked.
        const auto infos = parameterInfos (host);
        ClapInputEvents in;
        ClapOutputEvents out;

        for (const auto& [index, value] : indexAndValue)
            in.add (0, infos[(size_t) index].id, value);

        host.pluginExtension<Clap::PluginParams> (Clap::paramsExtension)->flush (host.plugin(), in.get(), out.get());
        EXPECT_TRUE (out.recorded().empty());
    }

    // Picks the first audio-ports configuration whose main output has the wanted channel count and
    // returns whether select accepts it. Returns false when the extension is missing or no
    // configuration matches; the tests call it before activate.
    bool selectChannels (ClapTestHost& host, int channels)
    {
        const auto* configs = host.pluginExtension<Clap::PluginAudioPortsConfig> (Clap::audioPortsConfigExtension);

        for (std::uint32_t i = 0; configs != nullptr && i < configs->count (host.plugin()); ++i)
        {
            Clap::AudioPortsConfig config {};

            if (configs->get (host.plugin(), i, &config) && (int) config.mainOutputChannelCount == channels)
                return configs->select (host.plugin(), config.id);
        }

        return false;
    }

    // Writes the first frames samples of each input channel with values in [-0.4, 0.4): nextFloat
    // in [0, 1), doubled less one, gives [-1, 1), which is then scaled by 0.4. Outputs are left
    // alone, and frames must not exceed the channel length.
    void fillNoise (ClapAudioBlock& block, int frames, juce::Random& random)
    {
        for (auto& channel : block.input)
            for (int i = 0; i < frames; ++i)
                channel[(size_t) i] = (random.nextFloat() * 2.0f - 1.0f) * 0.4f;
    }

    // Loads the module anew for each test; a failed ASSERT in SetUp ends the test before its body
    // runs.
    class ClapHosting : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // KESTROVA_CLAP_MODULE is a macro naming the module to load, and it is printed if no
            // entry is found.
            module = std::make_unique<ClapModule> (KESTROVA_CLAP_MODULE);
            ASSERT_NE (module->entry, nullptr) << KESTROVA_CLAP_MODULE;
            ASSERT_NE (module->factory, nullptr);
        }

        // Builds a test host with the given features and asks the module's factory for an
        // instance. EXPECT rather than ASSERT lets the host come back even when creation fails, so
        // tests that need the plug-in check plugin() themselves.
        std::unique_ptr<ClapTestHost> makeInstance (ClapHostFeatures features = {})
        {
            auto host = std::make_unique<ClapTestHost> (features);
            EXPECT_NE (host->createPlugin (*module->factory, pluginId), nullptr);
            return host;
        }

        // Instances held in a test body's locals are destroyed when the body returns, before
        // TearDown, so the module is unloaded only after every instance is gone.
        void TearDown() override { module.reset(); }

        std::unique_ptr<ClapModule> module;
    };
}

//==============================================================================
TEST_F (ClapHosting, EntryFactoryAndDescriptorNameTheEffect)
{
    EXPECT_EQ (module->entry->clapVersion.major, 1u);
    // An id the module does not provide must give no factory.
    EXPECT_EQ (module->entry->getFactory ("clap.no-such-factory"), nullptr);

    const auto& factory = *module->factory;
    ASSERT_EQ (factory.getPluginCount (&factory), 1u);
    // Index 1 is one past the only descriptor.
    EXPECT_EQ (factory.getPluginDescriptor (&factory, 1), nullptr);

    const auto* descriptor = factory.getPluginDescriptor (&factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_TRUE (Clap::isCompatible (descriptor->clapVersion));
    EXPECT_STREQ (descriptor->id, pluginId);
    EXPECT_STREQ (descriptor->name, "Kestrova");
    EXPECT_STREQ (descriptor->vendor, "Orvandt");
    EXPECT_STREQ (descriptor->version, "1.2.5");

    std::vector<std::string> features;
    // The features list ends at a null entry; a null list counts as empty.
    for (auto* const* f = descriptor->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);

    // This is vector equality, so the order of the feature strings matters too.
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "reverb", "stereo", "mono" }));
}

TEST_F (ClapHosting, FactoryRefusesUnknownIdsAndIncompatibleHosts)
{
    ClapTestHost host;
    const auto& factory = *module->factory;
    // An unknown id, a null id and a null host are each refused.
    EXPECT_EQ (factory.createPlugin (&factory, host.get(), "com.orvandt.other"), nullptr);
    EXPECT_EQ (factory.createPlugin (&factory, host.get(), nullptr), nullptr);
    EXPECT_EQ (factory.createPlugin (&factory, nullptr, pluginId), nullptr);

    // A copy of the host that claims CLAP 0.26.0, a version before 1.0, must be refused as
    // incompatible.
    Clap::Host preRelease = *host.get();
    preRelease.clapVersion = { 0, 26, 0 };
    EXPECT_EQ (factory.createPlugin (&factory, &preRelease, pluginId), nullptr);
}

// Each round a new instance goes through activate, startProcessing, one 512-frame process,
// stopProcessing and deactivate. Even rounds run at 44100 Hz and odd ones at 48000, and the round
// number seeds the noise.
TEST_F (ClapHosting, SurvivesAHundredLifecyclesAtBothRates)
{
    for (int round = 0; round < 100; ++round)
    {
        auto host = makeInstance();
        const auto* plugin = host->plugin();
        ASSERT_NE (plugin, nullptr) << "round " << round;

        const double rate = round % 2 == 0 ? 44100.0 : 48000.0;
        // Minimum 1 and maximum 512 frames per process call.
        ASSERT_TRUE (plugin->activate (plugin, rate, 1, 512));
        ASSERT_TRUE (plugin->startProcessing (plugin));

        ClapAudioBlock block (2, 512);
        juce::Random random (round);
        fillNoise (block, 512, random);
        // prepare sets the process struct up for the given frame count and returns it.
        ASSERT_EQ (plugin->process (plugin, &block.prepare (512)), Clap::processContinue);

        // Any NaN or infinity in either output channel fails the round.
        for (const auto& channel : block.output)
            for (auto sample : channel)
                ASSERT_TRUE (std::isfinite (sample));

        // Stopped before deactivated, the reverse of the start.
        plugin->stopProcessing (plugin);
        plugin->deactivate (plugin);
    }
}

//==============================================================================
TEST_F (ClapHosting, OffersOneMainPortPairInStereoOrMono)
{
    // On a fresh instance both directions report one main stereo port; after selecting the
    // one-channel configuration, the output port reports mono.
    auto host = makeInstance();
    const auto* plugin = host->plugin();
    const auto* ports = host->pluginExtension<Clap::PluginAudioPorts> (Clap::audioPortsExtension);
    ASSERT_NE (ports, nullptr);

    for (const bool isInput : { true, false })
    {
        ASSERT_EQ (ports->count (plugin, isInput), 1u);
        Clap::AudioPortInfo info {};
        ASSERT_TRUE (ports->get (plugin, 0, isInput, &info));
        EXPECT_EQ (info.channelCount, 2u);
        EXPECT_STREQ (info.portType, Clap::portStereo);
        EXPECT_NE (info.flags & Clap::audioPortIsMain, 0u);
    }

    const auto* configs = host->pluginExtension<Clap::PluginAudioPortsConfig> (Clap::audioPortsConfigExtension);
    ASSERT_NE (configs, nullptr);
    // Two configurations, each with as many input channels as output.
    ASSERT_EQ (configs->count (plugin), 2u);

    for (std::uint32_t i = 0; i < 2; ++i)
    {
        Clap::AudioPortsConfig config {};
        ASSERT_TRUE (configs->get (plugin, i, &config));
        EXPECT_EQ (config.mainInputChannelCount, config.mainOutputChannelCount);
    }

    // Selecting the mono configuration changes what the audio-ports extension reports afterwards.
    ASSERT_TRUE (selectChannels (*host, 1));
    Clap::AudioPortInfo info {};
    ASSERT_TRUE (ports->get (plugin, 0, false, &info));
    EXPECT_EQ (info.channelCount, 1u);
    EXPECT_STREQ (info.portType, Clap::portMono);
    // A configuration id the test expects no configuration to have is refused.
    EXPECT_FALSE (configs->select (plugin, 12345));

    Clap::Id latency = host->pluginExtension<Clap::PluginSampleCount> (Clap::latencyExtension)->get (plugin);
    EXPECT_EQ (latency, 0u);
}

//==============================================================================
namespace
{
    // One case of the sound comparison: the block size given to activate and to the direct
    // processor, the channel count selected on both sides, and whether ClapAudioBlock is built in
    // its in-place form.
    struct SoundCase
    {
        int blockSize;
        int channels;
        bool inPlace = false;
    };

    // Parameterised over SoundCase, loading the module the same way as ClapHosting.
    class ClapSound : public ClapHosting, public ::testing::WithParamInterface<SoundCase>
    {
    };

    // Parameter changes at fixed frames of the whole run: index, frame, value.
    struct Change
    {
        // Index in host order, the frame counted from the start of the whole 12000-frame run, and
        // the plain value to set there.
        int index;
        int frame;
        double value;
    };

    // Sorted by frame, which keeps the per-block event lists below ascending, with two changes at
    // frame 700. With 37-frame blocks, frame 700 falls in the block starting at 666, at offset 34;
    // with 512-frame blocks it falls in the block starting at 512, at offset 188.
    const Change automation[] {
        { 2, 700, 0.5 }, { 4, 700, 0.7 }, { 5, 2500, 0.4 }, { 1, 4100, 40.0 },
        { 0, 6000, 0.8 }, { 3, 7001, 0.2 }, { 6, 7500, 1.2 }, { 4, 9000, 0.25 },
    };
}

TEST_P (ClapSound, MatchesTheProcessorCalledDirectlyBitForBit)
{
    const auto [blockSize, channels, inPlace] = GetParam();
    // Not a multiple of any block size used, so the last block is short: 224 frames at 512, 3808
    // at 4096 and 12 at 37.
    constexpr int totalFrames = 12000;
    constexpr double rate = 48000.0;

    auto host = makeInstance();
    const auto* plugin = host->plugin();
    // The channel configuration is chosen before activate, and the direct processor gets the same
    // layout, rate and block size, so both sides start from the same state.
    ASSERT_TRUE (selectChannels (*host, channels));
    ASSERT_TRUE (plugin->activate (plugin, rate, 1, (std::uint32_t) blockSize));
    ASSERT_TRUE (plugin->startProcessing (plugin));
    const auto infos = parameterInfos (*host);
    ASSERT_EQ ((int) infos.size(), parameterCount);

    // createPluginFilter is JUCE's factory function for the processor; this instance is called
    // with no host in between.
    std::unique_ptr<juce::AudioProcessor> direct (createPluginFilter());
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    ASSERT_TRUE (direct->setBusesLayout (layout));
    direct->setRateAndBufferSizeDetails (rate, blockSize);
    direct->prepareToPlay (rate, blockSize);

    const auto input = ProcessorTestSupport::noise (channels, totalFrames, 99);
    // expected begins as a copy of the input and is processed in place by the direct processor;
    // actual collects what the CLAP writes.
    juce::AudioBuffer<float> expected (input), actual (channels, totalFrames);
    juce::MidiBuffer midi;
    ClapAudioBlock block (channels, blockSize, inPlace);

    for (int start = 0; start < totalFrames; start += blockSize)
    {
        // The last block takes only the frames that remain.
        const int frames = juce::jmin (blockSize, totalFrames - start);

        // Through the CLAP: each change as an event at its offset in the block.
        block.inEvents.clear();
        // Events carry offsets relative to the block, in the order of the automation table.
        for (const auto& change : automation)
            if (change.frame >= start && change.frame < start + frames)
                block.inEvents.add ((std::uint32_t) (change.frame - start), infos[(size_t) change.index].id, change.value);

        // Only the block's frames are copied; samples past them in the block's buffers are left
        // over from earlier blocks.
        for (int c = 0; c < channels; ++c)
            std::memcpy (block.input[(size_t) c].data(), input.getReadPointer (c, start), sizeof (float) * (size_t) frames);

        ASSERT_EQ (plugin->process (plugin, &block.prepare ((std::uint32_t) frames)), Clap::processContinue);

        for (int c = 0; c < channels; ++c)
            actual.copyFrom (c, start, block.output[(size_t) c].data(), frames);

        // Directly: the block split at the same frames, each change applied there.
        int position = start;
        // Processes expected from position up to end, through a JUCE AudioBuffer that refers to
        // the same data from position onward, then advances position. An empty span is skipped, so
        // two changes at one frame cause no zero-length processBlock.
        const auto runTo = [&] (int end)
        {
            if (end <= position)
                return;

            juce::AudioBuffer<float> span (expected.getArrayOfWritePointers(), channels, position, end - position);
            direct->processBlock (span, midi);
            position = end;
        };

        // The direct processor is run up to each change's frame and the value is set there, so
        // both sides see the change at the same sample.
        for (const auto& change : automation)
        {
            if (change.frame < start || change.frame >= start + frames)
                continue;

            runTo (change.frame);
            // Relies on getParameters listing the parameters in the same order as the CLAP infos.
            auto* parameter = direct->getParameters()[change.index];
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            // convertTo0to1 maps the plain value into the normalised range that
            // setValueNotifyingHost takes.
            parameter->setValueNotifyingHost (ranged->convertTo0to1 ((float) change.value));
        }

        // Runs the rest of the block after the last change, or the whole block when no change
        // falls in it.
        runTo (start + frames);
    }

    for (int c = 0; c < channels; ++c)
    {
        // memcmp compares bit patterns, so even a difference between -0.0 and 0.0 counts. The scan
        // stops at the first differing frame of each channel.
        int firstDifference = -1;

        for (int i = 0; i < totalFrames && firstDifference < 0; ++i)
            if (std::memcmp (expected.getReadPointer (c, i), actual.getReadPointer (c, i), sizeof (float)) != 0)
                firstDifference = i;

        EXPECT_EQ (firstDifference, -1) << "channel " << c;
    }

    // The run is not trivially equal: the reverb did sound.
    EXPECT_GT (actual.getMagnitude (0, totalFrames), 0.01f);
    plugin->stopProcessing (plugin);
    plugin->deactivate (plugin);
}

// Block sizes 1, 37, 512 and 4096 in stereo and in mono, plus two in-place cases. The name
// generator gives names such as 37StereoInPlace or 512Mono.
INSTANTIATE_TEST_SUITE_P (BlockSizesAndLayouts, ClapSound,
                          ::testing::Values (SoundCase { 1, 2 }, SoundCase { 37, 2 }, SoundCase { 512, 2 }, SoundCase { 4096, 2 },
                                             SoundCase { 1, 1 }, SoundCase { 37, 1 }, SoundCase { 512, 1 }, SoundCase { 4096, 1 },
                                             SoundCase { 37, 2, true }, SoundCase { 512, 1, true }),
                          [] (const auto& info)
                          {
                              return std::to_string (info.param.blockSize) + (info.param.channels == 1 ? "Mono" : "Stereo")
                                   + (info.param.inPlace ? "InPlace" : "");
                          });

// Two events in one 512-frame block set mix to 0 at frame 0 and output to 0 at frame 100. Before
// frame 100 the dry noise, up to 0.4 in size, must come through; from frame 100 every sample must
// be exactly zero, so a change applied at the block start or late fails.
TEST_F (ClapHosting, ParameterEventTakesEffectAtItsOwnFrame)
{
    auto host = makeInstance();
    const auto* plugin = host->plugin();
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 512));
    ASSERT_TRUE (plugin->startProcessing (plugin));
    const auto infos = parameterInfos (*host);

    ClapAudioBlock block (2, 512);
    juce::Random random (7);
    fillNoise (block, 512, random);

    // Dry only from the start; the output silenced from frame 100 on.
    block.inEvents.add (0, infos[5].id, 0.0);
    block.inEvents.add (100, infos[6].id, 0.0);
    ASSERT_EQ (plugin->process (plugin, &block.prepare (512)), Clap::processContinue);

    for (const auto& channel : block.output)
    {
        float before = 0.0f;
        for (int i = 0; i < 100; ++i)
            before = juce::jmax (before, std::abs (channel[(size_t) i]));

        EXPECT_GT (before, 0.01f);

        for (int i = 100; i < 512; ++i)
            ASSERT_EQ (channel[(size_t) i], 0.0f) << "frame " << i;
    }

    // A block of no frames is valid and still takes its events.
    block.inEvents.clear();
    block.inEvents.add (0, infos[6].id, 1.0);
    // The zero-frame block still applies its event, so output reads back as 1.0 afterwards.
    EXPECT_EQ (plugin->process (plugin, &block.prepare (0)), Clap::processContinue);

    double output = -1.0;
    // The result is not checked; if getValue fails, output stays -1.0 and the next expectation
    // fails.
    host->pluginExtension<Clap::PluginParams> (Clap::paramsExtension)->getValue (plugin, infos[6].id, &output);
    EXPECT_DOUBLE_EQ (output, 1.0);
}

TEST_F (ClapHosting, EventsAtOrPastTheBlocksEndTouchOnlyTheBlocksFrames)
{
    // Events at the block's end and past it must leave the plug-in's reading and writing within
    // the block's frames, yet their values must still be taken; the input is written from
    // guardFrames on, where the block's frames begin.
    constexpr std::uint32_t maxFrames = 256, guardFrames = 1024;

    auto host = makeInstance();
    const auto* plugin = host->plugin();
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, maxFrames));
    ASSERT_TRUE (plugin->startProcessing (plugin));
    const auto infos = parameterInfos (*host);
    juce::Random random (11);

    // A broken host's events at the block's end and past it, in a full block
    // and in an empty one.
    for (const std::uint32_t frames : { 200u, 0u })
    {
        SCOPED_TRACE (frames);
        ClapAudioBlock block (2, (int) maxFrames, false, (int) guardFrames);

        for (auto& channel : block.input)
            for (std::uint32_t i = 0; i < frames; ++i)
                channel[guardFrames + i] = random.nextFloat() - 0.5f;

        // Mix, output and size events at frames, frames + 1 and frames + 700; for the empty block,
        // frame 0 is already its end.
        block.inEvents.add (frames, infos[5].id, 0.5);
        block.inEvents.add (frames + 1, infos[6].id, 0.8);
        block.inEvents.add (frames + 700, infos[2].id, 0.6);

        ASSERT_EQ (plugin->process (plugin, &block.prepare (frames)), Clap::processContinue);
        EXPECT_TRUE (block.touchedExactly (frames));

        // The late values still arrive.
        const auto values = parameterValues (*host);
        EXPECT_NEAR (values[5], 0.5, 1.0e-6);
        EXPECT_NEAR (values[6], 0.8, 1.0e-6);
        EXPECT_NEAR (values[2], 0.6, 1.0e-6);
        // Resets those three to their defaults (1.0, 1.0, 0.833), so the empty-block pass starts
        // from the same values as the first pass.
        flushValues (*host, { { 5, 1.0 }, { 6, 1.0 }, { 2, 0.833 } });
    }

    plugin->stopProcessing (plugin);
    plugin->deactivate (plugin);
}

//==============================================================================
TEST_F (ClapHosting, ParametersMatchTheVst3TableWithStableIds)
{
    // Names, ranges and defaults must match the table within 1.0e-6. Every parameter must be
    // automatable, only the last may be flagged bypass, and each id must be the hashCode of its
    // string id; the id set's size shows no two collide.
    auto host = makeInstance();
    const auto infos = parameterInfos (*host);
    ASSERT_EQ ((int) infos.size(), parameterCount);

    std::set<Clap::Id> ids;

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& info = infos[(size_t) i];
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);

        EXPECT_STREQ (info.name, expected.name);
        EXPECT_NEAR (info.minValue, expected.minimum, 1.0e-6);
        EXPECT_NEAR (info.maxValue, expected.maximum, 1.0e-6);
        EXPECT_NEAR (info.defaultValue, expected.defaultValue, 1.0e-6);
        EXPECT_NE (info.flags & Clap::paramIsAutomatable, 0u);
        EXPECT_EQ ((info.flags & Clap::paramIsBypass) != 0, i == parameterCount - 1);
        EXPECT_EQ (info.id, (Clap::Id) juce::String (expected.id).hashCode());
        ids.insert (info.id);
    }

    EXPECT_EQ ((int) ids.size(), parameterCount);

    // A second instance names them the same way.
    auto other = makeInstance();
    // A second instance must give the same ids, so they do not depend on the instance.
    const auto otherInfos = parameterInfos (*other);

    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ (otherInfos[(size_t) i].id, infos[(size_t) i].id);

    // A fresh instance holds every default.
    const auto values = parameterValues (*host);

    for (int i = 0; i < parameterCount; ++i)
        EXPECT_NEAR (values[(size_t) i], expectedParameters[i].defaultValue, 1.0e-6) << expectedParameters[i].id;
}

// For each parameter, the minimum, default, maximum and midpoint are turned into text, parsed back
// and rendered again. The second text must equal the first, and the parsed value must lie within
// 1% of the range, e.g. 3.2 for pre-delay's 0 to 320.
TEST_F (ClapHosting, ValueTextRoundTripsThroughTheParameters)
{
    auto host = makeInstance();
    const auto* plugin = host->plugin();
    const auto* params = host->pluginExtension<Clap::PluginParams> (Clap::paramsExtension);

    for (const auto& info : parameterInfos (*host))
    {
        for (const double value : { info.minValue, info.defaultValue, info.maxValue, (info.minValue + info.maxValue) / 2.0 })
        {
            // Stepped parameters are shown only at whole values; bypass's midpoint 0.5 becomes
            // 1.0, because std::round rounds halves away from zero.
            const double shownValue = info.flags & Clap::paramIsStepped ? std::round (value) : value;
            char text[256] {};
            ASSERT_TRUE (params->valueToText (plugin, info.id, shownValue, text, sizeof (text))) << info.name;

            double parsed = -1.0;
            ASSERT_TRUE (params->textToValue (plugin, info.id, text, &parsed)) << info.name << " " << text;

            char again[256] {};
            ASSERT_TRUE (params->valueToText (plugin, info.id, parsed, again, sizeof (again)));
            EXPECT_STREQ (again, text) << info.name;
            EXPECT_NEAR (parsed, shownValue, (info.maxValue - info.minValue) * 0.01) << info.name << " " << text;
        }

        // A 4-byte buffer must still succeed, with the text cut short and terminated inside the
        // buffer.
        char tiny[4] {};
        EXPECT_TRUE (params->valueToText (plugin, info.id, info.defaultValue, tiny, sizeof (tiny)));
        EXPECT_LT (std::strlen (tiny), sizeof (tiny));
    }

    char text[32] {};
    double value = 0.0;
    // An id the test treats as unknown is refused in both directions.
    EXPECT_FALSE (params->valueToText (plugin, 0xdeadbeef, 0.5, text, sizeof (text)));
    EXPECT_FALSE (params->textToValue (plugin, 0xdeadbeef, "1", &value));
}

TEST_F (ClapHosting, TextThatIsNoValueIsRefused)
{
    auto host = makeInstance();
    const auto* plugin = host->plugin();
    const auto* params = host->pluginExtension<Clap::PluginParams> (Clap::paramsExtension);
    const auto infos = parameterInfos (*host);

    for (const auto& info : infos)
    {
        // Empty, blank, partial and non-finite text, text holding more than one number, and 1e999,
        // which overflows a double, must all be refused for every parameter.
        for (const char* text : { "not a number", "", "   ", "abc", "nan", "inf", "-", ".", "e5", "1.2.3", "5 + 2", "1e999" })
        {
            double value = -1.0;
            EXPECT_FALSE (params->textToValue (plugin, info.id, text, &value)) << info.name << " \"" << text << "\"";
        }
    }

    // Numbers, with or without a unit after them, and a step's own word are values.
    struct Typed { int index; const char* text; double value; };

    // A unit after the number and spaces around it are accepted, as is an explicit plus sign with
    // an exponent. -3.0 for input, below its minimum of 0, is expected to give 0.0, and bypass
    // takes the words On and off as well as 1.
    for (const auto& typed : { Typed { 1, "120 ms", 120.0 }, Typed { 1, " 45ms ", 45.0 }, Typed { 2, "0.5", 0.5 },
                               Typed { 6, "+1.2e0", 1.2 }, Typed { 0, "-3.0 dB", 0.0 }, Typed { 7, "On", 1.0 },
                               Typed { 7, "off", 0.0 }, Typed { 7, "1", 1.0 } })
    {
        double value = -1.0;
        EXPECT_TRUE (params->textToValue (plugin, infos[(size_t) typed.index].id, typed.text, &value)) << typed.text;
        EXPECT_NEAR (value, typed.value, 1.0e-6) << typed.text;
    }
}

// Host values set by flush while inactive, or by events during process, must never come back as
// output events, and flushRequests must stay 0.
TEST_F (ClapHosting, HostValuesAreNeverEchoedBack)
{
    auto host = makeInstance();
    const auto* plugin = host->plugin();
    const auto infos = parameterInfos (*host);

    // Inactive: through a flush.
    flushValues (*host, { { 2, 0.6 }, { 4, 0.5 } });
    EXPECT_NEAR (parameterValues (*host)[2], 0.6, 1.0e-6);

    // Active: through process, several values for several parameters.
    ASSERT_TRUE (plugin->activate (plugin, 44100.0, 1, 256));
    ASSERT_TRUE (plugin->startProcessing (plugin));
    ClapAudioBlock block (2, 256);

    for (int round = 0; round < 4; ++round)
    {
        block.inEvents.clear();
        block.outEvents.clear();

        // Every parameter but bypass, at offsets 0, 30 … 180 in the 256-frame block, is set to a
        // fraction of its range: 0.2 in round 0, rising to 0.5 in round 3.
        for (int i = 0; i < parameterCount - 1; ++i)
            block.inEvents.add ((std::uint32_t) (i * 30), infos[(size_t) i].id,
                                infos[(size_t) i].minValue + (infos[(size_t) i].maxValue - infos[(size_t) i].minValue) * (0.2 + 0.1 * round));

        ASSERT_EQ (plugin->process (plugin, &block.prepare (256)), Clap::processContinue);
        EXPECT_TRUE (block.outEvents.recorded().empty()) << "round " << round;
        // Runs the host's main loop between rounds, before flushRequests is checked at the end.
        host->runMainLoop (5);
    }

    EXPECT_EQ (host->flushRequests.load(), 0);
    // Round 3 set mix, whose range is 0 to 1, to 0.5 of its range, and it still holds that value.
    EXPECT_NEAR (parameterValues (*host)[5], 0.5, 1.0e-6);
    plugin->stopProcessing (plugin);
    plugin->deactivate (plugin);
}

// Bypass is the last parameter, flagged both bypass and stepped, and a value of 1.0 from the host
// reads back exactly.
TEST_F (ClapHosting, BypassIsFlaggedAndTakesTheHostsValue)
{
    auto host = makeInstance();
    const auto infos = parameterInfos (*host);
    ASSERT_NE (infos.back().flags & Clap::paramIsBypass, 0u);
    ASSERT_NE (infos.back().flags & Clap::paramIsStepped, 0u);

    flushValues (*host, { { parameterCount - 1, 1.0 } });
    EXPECT_EQ (parameterValues (*host).back(), 1.0);
}

//==============================================================================
TEST_F (ClapHosting, StateRoundTripsIntoAFreshInstance)
{
    // State saved from one instance must load into fresh ones with the same values, however the
    // host's stream splits reads and writes.
    auto source = makeInstance();
    // Every parameter but bypass is moved off its default, so one left out of the save would show.
    flushValues (*source, { { 0, 0.7 }, { 1, 123.0 }, { 2, 0.45 }, { 3, 0.1 }, { 4, 0.6 }, { 5, 0.3 }, { 6, 1.3 } });

    const auto* state = source->pluginExtension<Clap::PluginState> (Clap::stateExtension);
    ASSERT_NE (state, nullptr);
    ClapMemoryStreams whole;
    ASSERT_TRUE (state->save (source->plugin(), whole.output()));
    EXPECT_GT (whole.written.getSize(), 8u);

    // A host stream that takes one byte per call gets the same bytes.
    ClapMemoryStreams byteWise (1);
    ASSERT_TRUE (state->save (source->plugin(), byteWise.output()));
    EXPECT_EQ (byteWise.written, whole.written);

    // One reader delivers up to 2^30 bytes per read, the whole state at once; the other delivers
    // one byte per read.
    for (const std::size_t perRead : { (std::size_t) 1u << 30, (std::size_t) 1u })
    {
        auto target = makeInstance();
        ClapMemoryStreams reader (perRead);
        reader.toRead = whole.written;
        ASSERT_TRUE (target->pluginExtension<Clap::PluginState> (Clap::stateExtension)->load (target->plugin(), reader.input()));
        EXPECT_EQ (parameterValues (*target), parameterValues (*source)) << perRead << " bytes per read";
        // After a load, the host's paramRescans count must be above zero.
        EXPECT_GT (target->paramRescans.load(), 0);
    }
}

// Truncated, random, misnamed and non-XML data, an empty stream and a stream whose reads fail must
// each make load return false and leave the values as they were. A good load afterwards must still
// work.
TEST_F (ClapHosting, DamagedStateStreamsAreRefusedAndLeaveTheStateAlone)
{
    auto source = makeInstance();
    flushValues (*source, { { 1, 200.0 }, { 2, 0.9 }, { 4, 0.7 } });
    ClapMemoryStreams saved;
    ASSERT_TRUE (source->pluginExtension<Clap::PluginState> (Clap::stateExtension)->save (source->plugin(), saved.output()));

    auto target = makeInstance();
    // The target is moved off its defaults and away from the source, so a partial load would show.
    flushValues (*target, { { 2, 0.4 }, { 5, 0.25 } });
    const auto before = parameterValues (*target);
    const auto rescansBefore = target->paramRescans.load();
    const auto* state = target->pluginExtension<Clap::PluginState> (Clap::stateExtension);

    juce::MemoryBlock random (3000);
    juce::Random generator (5);
    generator.fillBitsRandomly (random.getData(), random.getSize());

    // The saved document under another root, and text after a good header
    // that is no document at all.
    const auto document = juce::AudioProcessor::getXmlFromBinary (saved.written.getData(), (int) saved.written.getSize());
    ASSERT_NE (document, nullptr);
    document->setTagName ("Preset");
    juce::MemoryBlock wrongRoot, notXml;
    juce::AudioProcessor::copyXmlToBinary (*document, wrongRoot);
    notXml.append (saved.written.getData(), 8);
    // 21 is the length of the text without its terminator, appended after the first 8 bytes of the
    // good state.
    notXml.append ("state value=1 id=size", 21);

    const std::pair<const char*, juce::MemoryBlock> damaged[] {
        { "first half", juce::MemoryBlock (saved.written.getData(), saved.written.getSize() / 2) },
        { "header only", juce::MemoryBlock (saved.written.getData(), 5) },
        { "random", random },
        { "wrong root", wrongRoot },
        { "not a document", notXml },
        { "empty", {} },
    };

    for (const auto& [what, blob] : damaged)
    {
        // Reads 7 bytes at a time; for the empty case, toRead is left as constructed.
        ClapMemoryStreams reader (7);

        if (! blob.isEmpty())
            reader.toRead = blob;

        EXPECT_FALSE (state->load (target->plugin(), reader.input())) << what;
        EXPECT_EQ (parameterValues (*target), before) << what;
    }

    // A stream that fails is refused.
    ClapMemoryStreams failing;
    failing.toRead = saved.written;
    failing.failReads = true;
    EXPECT_FALSE (state->load (target->plugin(), failing.input()));
    EXPECT_EQ (parameterValues (*target), before);
    // A refused load must also leave the rescan count unchanged.
    EXPECT_EQ (target->paramRescans.load(), rescansBefore);

    // The whole stream is taken.
    ClapMemoryStreams good (7);
    good.toRead = saved.written;
    // The target still loads a good state after all the refused ones.
    EXPECT_TRUE (state->load (target->plugin(), good.input()));
    EXPECT_EQ (parameterValues (*target), parameterValues (*source));
}

//==============================================================================
TEST_F (ClapHosting, ReportsTheProcessorsTailInSamples)
{
    // With the instance active at 48000 Hz, the tail must equal the direct processor's tail in
    // seconds times 48000, rounded up.
    auto host = makeInstance();
    const auto* plugin = host->plugin();
    const auto* tail = host->pluginExtension<Clap::PluginSampleCount> (Clap::tailExtension);
    ASSERT_NE (tail, nullptr);

    std::unique_ptr<juce::AudioProcessor> direct (createPluginFilter());
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 512));
    EXPECT_EQ (tail->get (plugin), (std::uint32_t) std::ceil (direct->getTailLengthSeconds() * 48000.0));
    plugin->deactivate (plugin);
}

namespace
{
    // Runs work on a thread of its own that the host names its audio thread
    // meanwhile; returns that thread's id.
    std::thread::id onAudioThread (ClapTestHost& host, const std::function<void()>& work)
    {
        std::thread::id id;
        // The lambda captures by reference, which holds because join returns before this function
        // does, and id is read only after join. Afterwards the calling thread is named the audio
        // thread again.
        std::thread thread ([&]
        {
            id = std::this_thread::get_id();
            host.setAudioThread (id);
            work();
        });

        thread.join();
        host.setAudioThread (std::this_thread::get_id());
        return id;
    }
}

// The tail is reported anew after parameter changes, counted once per real change and told from
// the thread that processes.
TEST_F (ClapHosting, TailChangeIsToldFromTheAudioThreadThatProcesses)
{
    constexpr double rate = 48000.0;
    // Each step outlasts the longest crossfade to a new room, after which a
    // change made meanwhile is taken up.
    constexpr int blockSize = 512, blocksPerStep = 56;

    auto host = makeInstance();
    const auto* plugin = host->plugin();
    const auto* tail = host->pluginExtension<Clap::PluginSampleCount> (Clap::tailExtension);
    ASSERT_NE (tail, nullptr);
    ASSERT_TRUE (plugin->activate (plugin, rate, 1, blockSize));
    const auto infos = parameterInfos (*host);

    // The processor called directly, given the same values and the same
    // number of frames, names the tail expected.
    auto direct = ProcessorTestSupport::makeProcessor (rate);
    // 56 blocks of 512 frames make 28672 frames per step, about 0.6 s at 48000 Hz.
    auto silence = ProcessorTestSupport::silence (2, blockSize * blocksPerStep);
    // Before each reading, the direct processor is given the same number of frames of silence. It
    // runs on across steps, as the plug-in does.
    const auto expectedTail = [&]
    {
        ProcessorTestSupport::process (*direct, silence);
        return (std::uint32_t) std::ceil (direct->getTailLengthSeconds() * rate);
    };

    ClapAudioBlock block (2, blockSize);
    const auto processStep = [&]
    {
        for (int i = 0; i < blocksPerStep; ++i)
        {
            EXPECT_EQ (plugin->process (plugin, &block.prepare (blockSize)), Clap::processContinue);
            // Only the first block of each step carries the step's event; later blocks get none.
            block.inEvents.clear();
        }
    };

    // startProcessing and the first step run on the thread named as the audio thread, as
    // stopProcessing does at the end.
    onAudioThread (*host, [&]
    {
        EXPECT_TRUE (plugin->startProcessing (plugin));
        processStep();
    });

    host->runMainLoop (20);
    EXPECT_EQ (tail->get (plugin), expectedTail());

    struct Step { const char* what; int index; double value; bool changesTail; };

    const Step steps[] {
        { "pre-delay", 1, 320.0, true },
        { "decay", 4, 0.8, true },
        { "the same decay", 4, 0.8, false },
        { "mix", 5, 0.3, false },
        { "shorter decay", 4, 0.212, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const int changesBefore = host->tailChanges.load();
        const auto tailBefore = tail->get (plugin);

        // The change lands at frame 17 of the step's first block.
        block.inEvents.add (17, infos[(size_t) step.index].id, step.value);
        const auto audioThread = onAudioThread (*host, processStep);

        // Nothing of it is left for the main thread.
        host->runMainLoop (20);

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (direct->getParameters()[step.index]);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) step.value));
        const auto expected = expectedTail();

        EXPECT_EQ (tail->get (plugin), expected);
        // The step's changesTail flag must agree with whether the direct processor's tail moved,
        // so the table itself is checked too.
        EXPECT_EQ (expected != tailBefore, step.changesTail);
        // tailChanges must rise by exactly one for a step that changes the tail, and not at all
        // otherwise, e.g. when decay 0.8 is repeated or mix changes.
        EXPECT_EQ (host->tailChanges.load(), changesBefore + (step.changesTail ? 1 : 0));

        if (step.changesTail)
            EXPECT_EQ (host->tailChangeThread.load(), audioThread);
    }

    // After all steps, no tail change was told from any other thread.
    EXPECT_FALSE (host->tailChangedOffAudioThread.load());

    onAudioThread (*host, [&] { plugin->stopProcessing (plugin); });
    plugin->deactivate (plugin);
}

//==============================================================================
namespace
{
    // Audio that keeps running on a thread of its own while the test works the GUI.
    class AudioThread
    {
    public:
        // Processes 256-frame noise blocks on a thread of its own, about every 2 ms, until
        // destroyed. The thread names itself the host's audio thread and calls startProcessing and
        // stopProcessing itself. The destructor stops and joins it, then names the calling thread
        // the audio thread again. Build one only on an active instance and destroy it before
        // deactivate.
        AudioThread (ClapTestHost& hostToUse, int channels) : host (hostToUse), block (channels, 256)
        {
            thread = std::thread ([this]
            {
                host.setAudioThread (std::this_thread::get_id());
                const auto* plugin = host.plugin();
                started = plugin->startProcessing (plugin);
                juce::Random random (3);

                while (! stopRequested)
                {
                    fillNoise (block, 256, random);
                    if (plugin->process (plugin, &block.prepare (256)) != Clap::processContinue)
                        failed = true;

                    ++blocks;
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }

                plugin->stopProcessing (plugin);
            });
        }

        ~AudioThread()
        {
            stopRequested = true;
            thread.join();
            host.setAudioThread (std::this_thread::get_id());
        }

        // Written by the audio thread and read by the test's thread, hence atomic; failed becomes
        // true when any process call does not return continue.
        std::atomic<bool> started { false }, failed { false }, stopRequested { false };
        std::atomic<int> blocks { 0 };

    private:
        // The host must outlive this object.
        ClapTestHost& host;
        // Used only by the audio thread.
        ClapAudioBlock block;
        std::thread thread;
    };

    // A native top-level window, larger than the 1200 by 500 the editor is asked for, whose handle
    // becomes the editor's parent.
    class ParentWindow : public juce::Component
    {
    public:
        ParentWindow()
        {
            setSize (1400, 700);
            addToDesktop (0);
            setVisible (true);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    };

    // Where the plug-in's message loop runs on the host's descriptors or
    // timers. On Windows the host's own window message pump drives it: there
    // the plug-in registers neither.
   #if JUCE_LINUX || JUCE_BSD
    constexpr bool messageLoopNeedsTheHost = true;
   #else
    constexpr bool messageLoopNeedsTheHost = false;
   #endif

    // The window system the editor embeds into on this platform.
   #if JUCE_WINDOWS
    const char* const nativeWindowApi = Clap::windowApiWin32;
   #else
    const char* const nativeWindowApi = Clap::windowApiX11;
   #endif

    // Walks the editor through create, setScale, getSize, setParent and show, a resize, hide, show
    // again and destroy, running the host's main loop between steps. Only embedded editors on the
    // platform's window API are accepted. A resizable editor must adjust 1200 by 500 to a size
    // that keeps any fixed ratio within 0.02 without exceeding the request, then take that size
    // exactly; one that cannot resize must answer with its current size.
    void exerciseGui (ClapTestHost& host, ParentWindow& parent)
    {
        const auto* plugin = host.plugin();
        const auto* gui = host.pluginExtension<Clap::PluginGui> (Clap::guiExtension);
        ASSERT_NE (gui, nullptr);

        EXPECT_TRUE (gui->isApiSupported (plugin, nativeWindowApi, false));
        EXPECT_FALSE (gui->isApiSupported (plugin, nativeWindowApi, true));
        EXPECT_FALSE (gui->isApiSupported (plugin, "cocoa", false));

        const char* api = nullptr;
        bool floating = true;
        ASSERT_TRUE (gui->getPreferredApi (plugin, &api, &floating));
        EXPECT_STREQ (api, nativeWindowApi);
        EXPECT_FALSE (floating);

        ASSERT_TRUE (gui->create (plugin, nativeWindowApi, false));
        EXPECT_TRUE (gui->setScale (plugin, 1.0));

        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->getSize (plugin, &width, &height));
        EXPECT_GT (width, 0u);
        EXPECT_GT (height, 0u);

        Clap::Window window {};
        window.api = nativeWindowApi;
       #if JUCE_WINDOWS
        window.win32 = parent.getWindowHandle();
       #else
        // An X11 window is an integer id, so the handle is converted through a pointer-sized
        // integer.
        window.x11 = (unsigned long) (juce::pointer_sized_uint) parent.getWindowHandle();
       #endif
        ASSERT_TRUE (gui->setParent (plugin, &window));
        ASSERT_TRUE (gui->show (plugin));
        host.runMainLoop (60);

        if (gui->canResize (plugin))
        {
            Clap::GuiResizeHints hints {};
            ASSERT_TRUE (gui->getResizeHints (plugin, &hints));

            std::uint32_t wantedWidth = 1200, wantedHeight = 500;
            EXPECT_TRUE (gui->adjustSize (plugin, &wantedWidth, &wantedHeight));

            // A kept ratio is met inside the size asked for.
            if (hints.preserveAspectRatio)
            {
                EXPECT_NEAR ((double) wantedWidth / wantedHeight, (double) hints.aspectRatioWidth / hints.aspectRatioHeight, 0.02);
                EXPECT_LE (wantedWidth, 1200u);
                EXPECT_LE (wantedHeight, 500u);
            }

            EXPECT_TRUE (gui->setSize (plugin, wantedWidth, wantedHeight));
            ASSERT_TRUE (gui->getSize (plugin, &width, &height));
            EXPECT_EQ (width, wantedWidth);
            EXPECT_EQ (height, wantedHeight);
        }
        else
        {
            std::uint32_t wantedWidth = 1200, wantedHeight = 500;
            gui->adjustSize (plugin, &wantedWidth, &wantedHeight);
            EXPECT_EQ (wantedWidth, width);
            EXPECT_EQ (wantedHeight, height);
        }

        host.runMainLoop (30);
        EXPECT_TRUE (gui->hide (plugin));
        host.runMainLoop (20);
        EXPECT_TRUE (gui->show (plugin));
        host.runMainLoop (20);
        gui->destroy (plugin);
        host.runMainLoop (20);
    }
}

// Runs once with a host that offers descriptors and timers and once with a host that offers
// neither, in which case the plug-in drives its messages itself. Each time, four editor rounds run
// while audio is processed on its own thread.
TEST_F (ClapHosting, EditorEmbedsResizesAndClosesWhileAudioRuns)
{
    for (const bool hostDrivesMessages : { true, false })
    {
        SCOPED_TRACE (hostDrivesMessages ? "host-driven messages" : "plug-in message thread");

        ClapHostFeatures features;
        features.posixFdSupport = hostDrivesMessages;
        features.timerSupport = hostDrivesMessages;

        auto host = makeInstance (features);
        const auto* plugin = host->plugin();
        ASSERT_NE (plugin, nullptr);
        // Only on Linux and BSD: descriptors are registered exactly when the host supports them.
        if (messageLoopNeedsTheHost)
            EXPECT_EQ (host->registeredFds().empty(), ! hostDrivesMessages);

        ParentWindow parent;
        ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));

        {
            // The inner scope destroys AudioThread, which stops processing, before deactivate.
            AudioThread audio (*host, 2);

            for (int round = 0; round < 4; ++round)
            {
                SCOPED_TRACE (round);
                exerciseGui (*host, parent);
            }

            host->runMainLoop (20);
            EXPECT_TRUE (audio.started);
            EXPECT_FALSE (audio.failed);
            // More than 10 blocks shows that audio kept running during the editor work.
            EXPECT_GT (audio.blocks.load(), 10);
        }

        plugin->deactivate (plugin);
        EXPECT_FALSE (host->threadRuleBroken);
    }
}

// Only where the message loop runs on the host's descriptors or timers.
#if JUCE_LINUX || JUCE_BSD
TEST_F (ClapHosting, NextHostTakesTheMessageLoopOverWhenTheFirstInstanceGoes)
{
    auto first = makeInstance();
    auto second = makeInstance();
    EXPECT_FALSE (first->registeredFds().empty());
    EXPECT_TRUE (second->registeredFds().empty());

    first.reset();
    EXPECT_FALSE (second->registeredFds().empty());

    ParentWindow parent;
    exerciseGui (*second, parent);
}

// With descriptors refused, exactly one timer must be registered, and the editor must still work.
TEST_F (ClapHosting, HostThatTurnsDescriptorsDownDrivesTheLoopByTimer)
{
    ClapHostFeatures features;
    features.refuseFds = true;
    auto host = makeInstance (features);
    EXPECT_TRUE (host->registeredFds().empty());
    EXPECT_EQ (host->registeredTimers(), 1u);

    ParentWindow parent;
    exerciseGui (*host, parent);
}
#endif

// A host asks for a size the editor cannot take (a window edge dragged to
// nothing, a maximised window): the answer lies within the editor's smallest
// and largest size at the host's scale, keeps the ratio, and is a size the
// host can then set.
TEST_F (ClapHosting, AdjustSizeAnswersOnlySizesTheEditorCanTake)
{
    auto host = makeInstance();
    const auto* plugin = host->plugin();
    ASSERT_NE (plugin, nullptr);
    const auto* gui = host->pluginExtension<Clap::PluginGui> (Clap::guiExtension);
    ASSERT_NE (gui, nullptr);

    struct Request { std::uint32_t width, height; };
    constexpr auto huge = std::numeric_limits<std::uint32_t>::max();

    // The editor is created afresh for each scale and destroyed after it.
    for (const double scale : { 1.0, 2.0 })
    {
        ASSERT_TRUE (gui->create (plugin, nativeWindowApi, false));
        ASSERT_TRUE (gui->setScale (plugin, scale));

        // Requests include 0, 1 and the largest uint32 on either side, so the answer must be
        // brought into range from both ends.
        for (const auto& request : { Request { 1, 1 }, Request { 0, 0 }, Request { huge, huge },
                                     Request { 1, huge }, Request { huge, 1 }, Request { 100000, 100000 } })
        {
            SCOPED_TRACE (testing::Message() << "scale " << scale << ", asked " << request.width << " x " << request.height);

            auto width = request.width, height = request.height;
            ASSERT_TRUE (gui->adjustSize (plugin, &width, &height));

            // The smallest and largest window: 200 x 52 and 6400 x 1680 at scale 1.
            EXPECT_GE (width, (std::uint32_t) std::lround (200 * scale));
            // At scale 2 the bounds double to 400 by 104 and 12800 by 3360.
            EXPECT_GE (height, (std::uint32_t) std::lround (52 * scale));
            EXPECT_LE (width, (std::uint32_t) std::lround (6400 * scale));
            EXPECT_LE (height, (std::uint32_t) std::lround (1680 * scale));
            // Every answer must keep the ratio 800 to 210, about 3.81, within 0.05; setSize must
            // then accept it and getSize report it.
            EXPECT_NEAR ((double) width / height, 800.0 / 210.0, 0.05);

            EXPECT_TRUE (gui->setSize (plugin, width, height));
            std::uint32_t setWidth = 0, setHeight = 0;
            ASSERT_TRUE (gui->getSize (plugin, &setWidth, &setHeight));
            EXPECT_EQ (setWidth, width);
            EXPECT_EQ (setHeight, height);
        }

        gui->destroy (plugin);
    }
}

//==============================================================================
#if KESTROVA_COUNTS_PLUGIN_ALLOCATIONS
TEST_F (ClapHosting, ProcessAllocatesNothingAtAnyBlockSizeOrLayout)
{
    // The counter sees what the plug-in's own code allocates: creating one does.
    ASSERT_TRUE (AllocationCounter::watchModuleHolding (module->entry));
    std::unique_ptr<ClapTestHost> host;
    const auto creation = AllocationCounter::count ([&] { host = makeInstance(); });
    // A creation count above zero shows the counter really sees the plug-in's allocations, so the
    // zero counts below mean something.
    ASSERT_GT (creation.pluginAllocations, 0);

    const auto* plugin = host->plugin();
    const auto infos = parameterInfos (*host);

    // Both layouts are tried; the configuration is selected while inactive, as each pass
    // deactivates at its end.
    for (const int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        ASSERT_TRUE (selectChannels (*host, channels));
        ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 4096));

        ClapAudioBlock block (channels, 4096);
        AllocationCounter::Counts counts;
        bool allContinued = true;

        std::thread audio ([&]
        {
            host->setAudioThread (std::this_thread::get_id());
            plugin->startProcessing (plugin);
            juce::Random random (channels);

            for (int i = 0; i < 1000; ++i)
            {
                // The first block is the full 4096 frames; the rest take 1 to 4096, since nextInt
                // (4096) gives 0 to 4095.
                const auto frames = (std::uint32_t) (i == 0 ? 4096 : 1 + random.nextInt (4096));
                fillNoise (block, (int) frames, random);

                // A change from the host in most blocks, for one of the seven dials.
                block.inEvents.clear();
                // Three blocks in four carry one event, at a random frame inside the block, for a
                // dial drawn by nextInt (parameterCount - 1), which gives 0 to 6 and so never
                // bypass.
                if (i % 4 != 3)
                {
                    const auto& info = infos[(size_t) random.nextInt (parameterCount - 1)];
                    const auto value = info.minValue + (info.maxValue - info.minValue) * random.nextDouble();
                    block.inEvents.add ((std::uint32_t) random.nextInt ((int) frames), info.id, value);
                }

                block.outEvents.clear();
                // prepare and the event lists are filled before counting starts, so only the
                // plug-in's process call is counted.
                const auto& process = block.prepare (frames);

                AllocationCounter::start();
                const auto status = plugin->process (plugin, &process);
                const auto seen = AllocationCounter::stop();

                counts.allocations += seen.allocations;
                counts.releases += seen.releases;
                allContinued = allContinued && status == Clap::processContinue;
            }

            plugin->stopProcessing (plugin);
        });

        audio.join();
        // Back on the test's thread, it is named the audio thread again and the main loop runs
        // before the counts are checked.
        host->setAudioThread (std::this_thread::get_id());
        host->runMainLoop (20);

        EXPECT_TRUE (allContinued);
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.releases, 0);
        plugin->deactivate (plugin);
    }
}
#endif
