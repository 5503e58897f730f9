#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Identifiers shared by the services that work on the parameter tree's state.
// Each one's text equals its name.

// A property of the state: the device address. Kept out of preset files and
// carried over when a preset is loaded.
inline const juce::Identifier DEVICE_IP { "DEVICE_IP" };

// A child tree type of the state: the list of device addresses. Kept out of
// preset files; a loaded preset gets a copy of it.
inline const juce::Identifier DEVICE_IP_LIST { "DEVICE_IP_LIST" };
