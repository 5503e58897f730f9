/*
 * Tests how the processor saves and restores host state. getStateInformation gives a framework
 * binary XML blob rooted at "state", with a PARAM child for each parameter and a device IP list.
 * setStateInformation restores parameters, the preset name, the device IP and the device list.
 * Helpers turn a processor into a blob or a map of parameter values, and turn XML text into a
 * blob. The cases cover a round trip, a root tag in another case, partial blobs, unusable blobs,
 * and the state after loading a preset file with a different root.
 */
#include <gtest/gtest.h>

#include "SharedIdentifiers.h"
#include "TestHelpers.h"

namespace
{
    // The eight ids a fresh blob is expected to hold as PARAM children.
    const char* const parameterIds[] = { "input", "pre-delay", "size", "density", "decay", "mix", "output", "bypass" };

    juce::MemoryBlock stateOf (PluginProcessor& processor)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    std::map<juce::String, float> parameterValuesOf (PluginProcessor& processor)
    {
        std::map<juce::String, float> values;

        for (const auto* id : parameterIds)
            values[id] = parameterValue (processor, id);

        return values;
    }

    juce::MemoryBlock blobOf (const juce::String& xmlText)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), blob);
        return blob;
    }
}

TEST (HostState, FreshProcessorsBlob)
{
    PluginProcessor processor;
    const auto blob = stateOf (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));

    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "state");
    EXPECT_EQ (xml->getNumAttributes(), 0);
    // Nine children: the eight PARAM elements plus the device IP list.
    EXPECT_EQ (xml->getNumChildElements(), 9);

    juce::StringArray ids;

    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        ids.add (child->getStringAttribute ("id"));

    // Sorting makes the check independent of the order in which the children were written.
    ids.sort (false);
    EXPECT_EQ (ids, juce::StringArray ("bypass", "decay", "density", "input", "mix", "output", "pre-delay", "size"));

    const auto* deviceList = xml->getChildByName (DEVICE_IP_LIST);
    ASSERT_NE (deviceList, nullptr);
    EXPECT_EQ (deviceList->getNumChildElements(), 0);
    EXPECT_EQ (deviceList->getNumAttributes(), 0);
}

TEST (HostState, RoundTripIntoAFreshProcessor)
{
    juce::MemoryBlock blob;
    std::map<juce::String, float> saved;

    {
        PluginProcessor source;
        const std::pair<const char*, float> values[] = {
            { "input", 0.5f }, { "pre-delay", 120.0f }, { "size", 0.5f }, { "density", 0.2f },
            { "decay", 0.6f }, { "mix", 0.4f }, { "output", 1.25f }, { "bypass", 1.0f },
        };

        for (const auto& [id, value] : values)
            setParameter (source, id, value);

        // State outside the parameters is set too, so the round trip also covers the preset name,
        // device IP and device list.
        source.presetManager->currentPresetName = "Rooms/Big Hall";
        source.valueTreeState.state.setProperty (DEVICE_IP, "10.0.0.7", nullptr);
        source.presetManager->deviceIpList.appendChild (juce::ValueTree ("DEVICE"), nullptr);

        saved = parameterValuesOf (source);
        blob = stateOf (source);
    }

    // source was destroyed when its block ended, so only the blob carries the values into this
    // processor.
    PluginProcessor restored;
    restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (parameterValuesOf (restored), saved);

    const auto state = restored.valueTreeState.state;
    EXPECT_EQ (restored.presetManager->currentPresetName.toString(), "Rooms/Big Hall");
    EXPECT_EQ (restored.presetManager->deviceIpValue.toString(), "10.0.0.7");
    EXPECT_EQ (state.getChildWithName (DEVICE_IP_LIST).getNumChildren(), 1);
    EXPECT_TRUE (restored.bypassParameter->get());
}

TEST (HostState, RootComparedWithoutCase)
{
    PluginProcessor processor;
    // An upper-case "STATE" root is still accepted, and its presetName attribute sets the current
    // preset name.
    const auto blob = blobOf ("<STATE presetName=\"Upper\"><PARAM id=\"mix\" value=\"0.5\"/></STATE>");

    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    EXPECT_FLOAT_EQ (parameterValue (processor, "mix"), 0.5f);
    EXPECT_EQ (processor.presetManager->currentPresetName.toString(), "Upper");
}

TEST (HostState, BlobNamingSomeParametersLeavesTheOthersAlone)
{
    PluginProcessor processor;
    const std::pair<const char*, float> before[] = {
        { "input", 0.3f }, { "pre-delay", 45.0f }, { "size", 0.6f }, { "density", 0.1f },
        { "decay", 0.7f }, { "mix", 0.2f }, { "output", 0.8f }, { "bypass", 1.0f },
    };

    for (const auto& [id, value] : before)
        setParameter (processor, id, value);

    std::map<juce::String, float> expected;

    for (const auto* id : parameterIds)
        expected[id] = parameterValue (processor, id);

    // Only these two change. The other six keep the values set above.
    expected["size"] = 0.9f;
    expected["mix"] = 0.75f;

    const auto blob = blobOf ("<state><PARAM id=\"size\" value=\"0.9\"/><PARAM id=\"mix\" value=\"0.75\"/></state>");
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    for (const auto* id : parameterIds)
        EXPECT_FLOAT_EQ (parameterValue (processor, id), expected[id]) << id;
}

TEST (HostState, UnusableBlobsChangeNothing)
{
    PluginProcessor processor;
    setParameter (processor, "mix", 0.25f);
    processor.presetManager->currentPresetName = "Before";
    const auto before = processor.valueTreeState.copyState();

    std::vector<juce::MemoryBlock> blobs;
    const auto valid = stateOf (processor);

    // Prefixes of a valid blob from 0 to 8 bytes long, the empty one included.
    for (size_t size = 0; size <= 8; ++size)
        blobs.emplace_back (valid.getData(), size);

    juce::Random random (4711);

    for (int i = 0; i < 20; ++i)
    {
        // Random lengths from 1 to 200 bytes.
        juce::MemoryBlock noise (static_cast<size_t> (1 + random.nextInt (200)));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        blobs.push_back (noise);

        // The framework's header, then noise.
        juce::MemoryBlock headed (valid.getData(), 8);
        headed.append (noise.getData(), noise.getSize());
        blobs.push_back (headed);
    }

    // Well-formed XML with the wrong root. "states" shows that a root that merely starts with
    // "state" is refused.
    blobs.push_back (blobOf ("<other presetName=\"Other\"><PARAM id=\"mix\" value=\"0.5\"/></other>"));
    blobs.push_back (blobOf ("<states><PARAM id=\"mix\" value=\"0.5\"/></states>"));

    // A null pointer with size zero must also change nothing.
    processor.setStateInformation (nullptr, 0);

    for (const auto& blob : blobs)
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    // The whole state must match the copy taken before any blob was applied.
    EXPECT_TRUE (processor.valueTreeState.copyState().isEquivalentTo (before));
    EXPECT_FLOAT_EQ (parameterValue (processor, "mix"), 0.25f);
    EXPECT_EQ (processor.presetManager->currentPresetName.toString(), "Before");
}

// A preset file may carry another root element than the state's; once loaded,
// the host's copy of the state must still be one the host can restore.
TEST (HostState, StateAfterLoadingAPresetWithAnotherRootRestores)
{
    // Cleared before and after, so no preset file from another run or test is found.
    removeAll (companyDocumentsFolder());
    juce::MemoryBlock blob;
    std::map<juce::String, float> loaded;

    {
        PluginProcessor source;
        auto& presets = *source.presetManager;
        ASSERT_TRUE (presets.getPresetFile ("Imported").replaceWithText (
            "<Preset presetName=\"Elsewhere\"><PARAM id=\"size\" value=\"0.25\"/><PARAM id=\"mix\" value=\"0.6\"/>"
            "<PARAM id=\"pre-delay\" value=\"80\"/><PARAM id=\"bypass\" value=\"1\"/></Preset>"));

        // The file's root is "Preset", yet after loading it the state keeps the type "state",
        // which is the root a restore expects.
        presets.loadPreset ("Imported");
        ASSERT_FLOAT_EQ (parameterValue (source, "mix"), 0.6f);
        EXPECT_EQ (source.valueTreeState.state.getType().toString(), "state");

        loaded = parameterValuesOf (source);
        blob = stateOf (source);
    }

    PluginProcessor restored;
    restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (parameterValuesOf (restored), loaded);

    // The restored name is the file's name, "Imported", not the file's presetName attribute,
    // "Elsewhere".
    EXPECT_EQ (restored.presetManager->currentPresetName.toString(), "Imported");
    removeAll (companyDocumentsFolder());
}
