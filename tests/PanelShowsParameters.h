#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "PluginEditor.h"
#include "PluginProcessor.h"

// Whether every knob of the panel and the bypass button show their
// parameters' current values.
inline bool everyControlShowsItsParameter (PluginProcessor& processor, const PluginEditor& panel)
{
    for (size_t i = 0; i < PluginEditor::knobPlaces.size(); ++i)
    {
        const auto* parameter = processor.valueTreeState.getParameter (PluginEditor::knobPlaces[i].parameterId);
        const auto shown = panel.knobSliders[i]->getValue();

        if (std::abs (shown - (double) parameter->convertFrom0to1 (parameter->getValue())) > 1.0e-6)
            return false;
    }

    return panel.bypassButton->getToggleState() == processor.bypassParameter->get();
}

// Expects every label of the panel to show what a fresh look at the
// parameters gives.
inline void expectEveryLabelShowsItsParameter (PluginProcessor& processor, const PluginEditor& panel)
{
    juce::StringArray shown;
    for (auto* label : panel.valueLabels)
        shown.add (label->getText());

    processor.updateValueLabels();

    for (size_t i = 0; i < panel.valueLabels.size(); ++i)
        EXPECT_EQ (panel.valueLabels[i]->getText(), shown[(int) i]) << panel.valueLabels[i]->getName();
}
