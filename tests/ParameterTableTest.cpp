/*
 * Checks the processor's parameters as a host sees them: eight in a fixed order, seven floats
 * described by the floatParameters table followed by a bool bypass. Ids, names, ranges, defaults
 * and flags are compared against the table. The processor's typed pointers are checked to be the
 * same objects the value tree state holds. Assigned values are checked to snap to the step and
 * clamp into the range.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"

namespace
{
    // One row per float parameter; start, end and step are compared field by field with the
    // parameter's range, and defaultValue both as the current value and as the converted default.
    struct FloatParameterRow
    {
        const char* id;
        const char* name;
        float start, end, step, defaultValue;
    };

    // Host order; the bool "bypass" follows as the eighth.
    const FloatParameterRow floatParameters[] = {
        { "input",     "Input",     0.0f,   1.5f,   0.01f,  1.0f },
        { "pre-delay", "Pre-Delay", 0.0f,   320.0f, 1.0f,   0.0f },
        { "size",      "Size",      0.33f,  1.0f,   0.001f, 0.833f },
        { "density",   "Density",   0.0f,   0.8f,   0.01f,  0.5f },
        { "decay",     "Decay",     0.212f, 0.8f,   0.001f, 0.33f },
        { "mix",       "Mix",       0.0f,   1.0f,   0.01f,  1.0f },
        { "output",    "Output",    0.0f,   1.5f,   0.01f,  1.0f },
    };

    // A fresh processor per test, so values set in one test never carry into another.
    class ParameterTable : public ::testing::Test
    {
    protected:
        PluginProcessor processor;
    };
}

TEST_F (ParameterTable, HostSeesEightParametersInOrderWithTheirRangesAndDefaults)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 8);

    // Indices 0 to 6 walk the table in host order, so the table must keep the same order as the
    // processor's parameter list.
    for (int index = 0; index < 7; ++index)
    {
        const auto& row = floatParameters[index];
        SCOPED_TRACE (row.id);

        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->range.start, row.start);
        EXPECT_EQ (parameter->range.end, row.end);
        EXPECT_EQ (parameter->range.interval, row.step);
        EXPECT_EQ (parameter->range.skew, 1.0f);
        EXPECT_FALSE (parameter->range.symmetricSkew);
        EXPECT_EQ (parameter->get(), row.defaultValue);
        // getDefaultValue, reached through the base class, is normalised to 0..1; converting it
        // back must give the table's default, compared loosely because the conversion rounds.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue()), row.defaultValue);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->getLabel(), "");
    }

    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (parameters[7]);
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getParameterID(), "bypass");
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (bypass->getVersionHint(), 1);
    EXPECT_FALSE (bypass->get());
    // The host's bypass parameter must be the very object held under "bypass".
    EXPECT_EQ (processor.getBypassParameter(), bypass);
}

TEST_F (ParameterTable, TypedPointersMatchTheTree)
{
    // Held as RangedAudioParameter so the float pointers and the bool bypass share one list.
    const std::pair<juce::RangedAudioParameter*, const char*> pointers[] = {
        { processor.inputParameter, "input" },   { processor.preDelayParameter, "pre-delay" },
        { processor.sizeParameter, "size" },     { processor.densityParameter, "density" },
        { processor.decayParameter, "decay" },   { processor.mixParameter, "mix" },
        { processor.outputParameter, "output" }, { processor.bypassParameter, "bypass" },
    };

    for (const auto& [pointer, id] : pointers)
        EXPECT_EQ (pointer, processor.valueTreeState.getParameter (id)) << id;
}

TEST_F (ParameterTable, SetValuesSnapToStepsAndClampToRange)
{
    struct Case { juce::AudioParameterFloat* parameter; float requested; float expected; };

    // Worked values: size 0.8337 lies (0.8337 − 0.33) / 0.001 = 503.7 steps above its start and
    // rounds to 504, giving 0.834. Pre-delay 12.4 and 12.6 round to 12 and 13. Input 2.0 clamps to
    // its end 1.5 and decay 0.1 to its start 0.212. Density 0.8 is exactly its end and stays.
    const Case cases[] = {
        { processor.sizeParameter,     0.8337f, 0.33f + 504.0f * 0.001f },
        { processor.preDelayParameter, 12.4f,   12.0f },
        { processor.preDelayParameter, 12.6f,   13.0f },
        { processor.mixParameter,      0.456f,  0.46f },
        { processor.inputParameter,    2.0f,    1.5f },
        { processor.decayParameter,    0.1f,    0.212f },
        { processor.densityParameter,  0.8f,    0.8f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter->getParameterID() + " <- " + juce::String (c.requested));
        *c.parameter = c.requested;
        EXPECT_FLOAT_EQ (c.parameter->get(), c.expected);

        // Whatever was requested, the stored value must lie a whole number of intervals above the
        // start, within 1e-3 of a step.
        const auto steps = (c.parameter->get() - c.parameter->range.start) / c.parameter->range.interval;
        EXPECT_NEAR (steps, std::round (steps), 1.0e-3f);
    }
}
