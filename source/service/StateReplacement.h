#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Makes newState the parameter tree's state. Every parameter with a child of
// newState that names it (property "id") takes that child's "value", or its
// default when the child has none; a parameter that no child names keeps its
// current value. Other properties and children of newState stay as they are.
//
// (The tree alone would give an unnamed parameter its default: it appends a
// child without a value for it. Here that child is appended beforehand, with
// the current value.)
void replaceStateKeepingUnnamedParameters (juce::AudioProcessorValueTreeState& valueTreeState, juce::ValueTree newState);

// The value tree of a state document. Text between the elements (a damaged
// file's) has no place in a value tree and is left out.
juce::ValueTree stateTreeFromXml (juce::XmlElement& xml);
