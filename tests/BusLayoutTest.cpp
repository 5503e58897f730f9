/*
 * Checks which bus layouts the processor accepts and what buses a new processor has. The first
 * test builds, for each table row, a layout with one input bus and one output bus, and compares
 * isBusesLayoutSupported with the row's expected answer. The second test checks the default bus
 * names and stereo layouts, then checks that a refused layout sent through setBusesLayout changes
 * nothing.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"

namespace
{
    using Set = juce::AudioChannelSet;

    // One table row: a single input set, a single output set, and whether the pair should be
    // accepted; the description labels a failure.
    struct LayoutCase
    {
        const char* description;
        Set input;
        Set output;
        bool supported;
    };
}

TEST (BusLayout, MatchingMonoOrStereoIsTheOnlySupportedLayout)
{
    PluginProcessor processor;

    // Only equal mono or stereo pairs are expected to pass; equal quad, 5.1 or discrete sets,
    // mismatched pairs and disabled sides are refused.
    const LayoutCase cases[] = {
        { "mono to mono",            Set::mono(),               Set::mono(),               true },
        { "stereo to stereo",        Set::stereo(),             Set::stereo(),             true },
        { "mono to stereo",          Set::mono(),               Set::stereo(),             false },
        { "stereo to mono",          Set::stereo(),             Set::mono(),               false },
        { "no input to stereo",      Set::disabled(),           Set::stereo(),             false },
        { "no input to mono",        Set::disabled(),           Set::mono(),               false },
        { "quad to quad",            Set::quadraphonic(),       Set::quadraphonic(),       false },
        { "5.1 to 5.1",              Set::create5point1(),      Set::create5point1(),      false },
        { "discrete 2 to discrete 2", Set::discreteChannels (2), Set::discreteChannels (2), false },
        { "stereo to nothing",       Set::stereo(),             Set::disabled(),           false },
    };

    for (const auto& c : cases)
    {
        // A fresh layout per row, so each holds exactly one bus per direction.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported) << c.description;
    }
}

TEST (BusLayout, BusesAreNamedAndStereoByDefault)
{
    PluginProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());

    // The host-facing path: asking for a refused layout leaves the buses as they are.
    auto layout = processor.getBusesLayout();
    // The copied layout is stereo to stereo; making its output mono gives a pair the table
    // refuses.
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (processor.setBusesLayout (layout));
    // Still two channels, because the refused request left the stereo default in place.
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}
