/*
 * Hands a new state to the parameter tree after adding a child with the current value for each
 * ranged parameter the new state does not name, and turns a state document into a value tree
 * without its text elements.
 */
#include "StateReplacement.h"

void replaceStateKeepingUnnamedParameters (juce::AudioProcessorValueTreeState& valueTreeState, juce::ValueTree newState)
{
    static const juce::Identifier idProperty ("id");
    static const juce::Identifier valueProperty ("value");
    static const juce::Identifier parameterType ("PARAM");

    for (auto* parameter : valueTreeState.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        // Parameters that are not ranged have no id to look up and are skipped.
        if (ranged == nullptr || newState.getChildWithProperty (idProperty, ranged->paramID).isValid())
            continue;

        if (const auto* currentValue = valueTreeState.getRawParameterValue (ranged->paramID))
        {
            juce::ValueTree child (parameterType);
            child.setProperty (idProperty, ranged->paramID, nullptr);
            child.setProperty (valueProperty, currentValue->load(), nullptr);
            newState.appendChild (child, nullptr);
        }
    }

    valueTreeState.replaceState (newState);
}

namespace
{
    void removeTextElements (juce::XmlElement& element)
    {
        // Works at every depth, so text nested anywhere is gone before the tree is built.
        element.deleteAllTextElements();

        for (auto* child : element.getChildIterator())
            removeTextElements (*child);
    }
}

juce::ValueTree stateTreeFromXml (juce::XmlElement& xml)
{
    removeTextElements (xml);
    return juce::ValueTree::fromXml (xml);
}
