#pragma once

#include "MessageLoop.h"
#include "PluginProcessor.h"
#include "SpecialFolders.h"

#include <thread>

// Folders that the effect writes below the test process's own home folder.
inline juce::File appDataBaseFolder()
{
    return SpecialFolders::getRoamingAppDataFolder().getChildFile ("Kestrova");
}

inline juce::File companyDocumentsFolder()
{
    return SpecialFolders::getDocumentsFolder().getChildFile ("Orvandt Tonwerk");
}

inline juce::File presetFolder()
{
    return companyDocumentsFolder().getChildFile ("Kestrova").getChildFile ("Presets");
}

// Removes whatever is at the place of the file or folder, at any depth.
inline void removeAll (const juce::File& place)
{
    if (place.isDirectory())
        place.deleteRecursively();
    else
        place.deleteFile();
}

// Sets a parameter to a value in its own range, as a host or a knob would.
inline void setParameter (PluginProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float parameterValue (PluginProcessor& processor, const char* id)
{
    return processor.valueTreeState.getRawParameterValue (id)->load();
}

// Runs the message loop long enough to deliver everything posted so far.
inline void deliverPostedMessages()
{
    runMessageLoopFor (20);
}

// Runs the message loop long enough for the processor's own timers to pick up
// what other threads (a host's audio thread) left for the message thread.
inline void deliverDeferredChanges()
{
    runMessageLoopFor (4 * DeferredLabelUpdates::deliveryIntervalMs);
}

// Changes a parameter on a thread of its own, as a host automating it from its
// audio thread does, and waits for that thread.
inline void setParameterOnAnotherThread (PluginProcessor& processor, const char* id, float value)
{
    std::thread automation ([&processor, id, value] { setParameter (processor, id, value); });
    automation.join();
}
