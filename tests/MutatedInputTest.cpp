#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "FrameworkAssertions.h"
#include "GlobalData.h"
#include "ProcessorTestSupport.h"
#include "Settings.h"
#include "SettingsFileTestSupport.h"
#include "TestHelpers.h"
#include "TextFileStore.h"
#include "TimeLimitedRun.h"

// Damaged files and state blobs by the thousand: each loader must survive any
// of them (the sanitizer build reports any memory or undefined-behaviour fault
// on the way), and leave the parameters either as they were or valid.

namespace
{
    constexpr int mutationsPerInput = 1000;

    // The framework's XML reader accepts attribute names that its own element
    // class then asserts on; on a damaged document that check is expected.
    constexpr const char* xmlNameCheck = "juce_XmlElement.cpp";

    // A deterministic damage of the bytes: bit flips, a truncation, or an
    // insertion of random bytes or of markup: characters that the XML reader
    // treats specially and stray UTF-8 continuation bytes, some of which it
    // reads as such characters.
    std::string mutate (const std::string& original, juce::Random& random)
    {
        auto bytes = original;

        switch (random.nextInt (4))
        {
            case 0:
                for (int flips = 1 + random.nextInt (8); --flips >= 0 && ! bytes.empty();)
                    bytes[(size_t) random.nextInt ((int) bytes.size())] ^= (char) (1 << random.nextInt (8));
                break;

            case 1:
                bytes.resize ((size_t) random.nextInt ((int) bytes.size() + 1));
                break;

            case 2:
            {
                static constexpr char markup[] = { '&', ';', '"', '<', '>', '#', '\x80', '\xa6', '\xbb', '\xbc' };
                std::string inserted ((size_t) (1 + random.nextInt (8)), '\0');
                for (auto& c : inserted)
                    c = markup[random.nextInt ((int) sizeof (markup))];
                bytes.insert ((size_t) random.nextInt ((int) bytes.size() + 1), inserted);
                break;
            }

            default:
            {
                std::string inserted ((size_t) (1 + random.nextInt (16)), '\0');
                for (auto& c : inserted)
                    c = (char) random.nextInt (256);
                bytes.insert ((size_t) random.nextInt ((int) bytes.size() + 1), inserted);
                break;
            }
        }

        return bytes;
    }

    // Every parameter finite and inside its range, and the processor still
    // renders finite audio.
    void expectValidParameters (PluginProcessor& processor, int mutation)
    {
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            const auto& range = ranged->getNormalisableRange();
            const float value = range.convertFrom0to1 (ranged->getValue());
            ASSERT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end)
                << ranged->getParameterID() << " = " << value << " after mutation " << mutation;
        }
    }

    std::string toBytes (const juce::MemoryBlock& block)
    {
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    }
}

TEST (MutatedInput, DamagedStateBlobsLeaveValidParameters)
{
    const auto processor = ProcessorTestSupport::makeProcessor (48000.0);
    setParameter (*processor, "mix", 0.4f);
    setParameter (*processor, "pre-delay", 120.0f);
    setParameter (*processor, "decay", 0.7f);

    juce::MemoryBlock valid;
    processor->getStateInformation (valid);
    const auto original = toBytes (valid);

    const FrameworkAssertions::Tolerate damagedNames (xmlNameCheck);
    juce::Random random (1001);
    for (int mutation = 0; mutation < mutationsPerInput; ++mutation)
    {
        const auto damaged = mutate (original, random);
        processor->setStateInformation (damaged.data(), (int) damaged.size());
        expectValidParameters (*processor, mutation);
    }

    auto buffer = ProcessorTestSupport::noise (2, 512, 3);
    ProcessorTestSupport::process (*processor, buffer);
    EXPECT_TRUE (ProcessorTestSupport::allFinite (buffer));
}

TEST (MutatedInput, DamagedPresetFilesLeaveValidParameters)
{
    removeAll (companyDocumentsFolder());
    {
        const auto processor = ProcessorTestSupport::makeProcessor (48000.0);
        setParameter (*processor, "size", 0.5f);
        setParameter (*processor, "output", 0.8f);
        processor->presetManager->savePreset ("Valid");

        juce::MemoryBlock valid;
        ASSERT_TRUE (processor->presetManager->getPresetFile ("Valid").loadFileAsData (valid));
        const auto original = toBytes (valid);
        const auto damagedFile = processor->presetManager->getPresetFile ("Damaged");

        const FrameworkAssertions::Tolerate damagedNames (xmlNameCheck);
        juce::Random random (2002);
        for (int mutation = 0; mutation < mutationsPerInput; ++mutation)
        {
            const auto damaged = mutate (original, random);
            ASSERT_TRUE (damaged.empty() ? damagedFile.replaceWithText ({}) : damagedFile.replaceWithData (damaged.data(), damaged.size()));
            processor->presetManager->loadPreset ("Damaged");
            expectValidParameters (*processor, mutation);
        }
    }
    removeAll (companyDocumentsFolder());
}

TEST (MutatedInput, DamagedGuiSettingsFilesLoadWithoutHarm)
{
    removeAll (appDataBaseFolder());
    {
        Settings settings;
        GlobalData globalData { &settings };
        TextFileStore store { &globalData, &settings };

        // The record's setters write the file as a valid one.
        globalData.setGuiSize (0.75f);
        const auto file = appDataBaseFolder().getChildFile ("0").getChildFile ("GuiSettings.txt");
        juce::MemoryBlock valid;
        ASSERT_TRUE (file.loadFileAsData (valid));
        const auto original = toBytes (valid);
        ASSERT_FALSE (original.empty());

        juce::Random random (3003);
        for (int mutation = 0; mutation < mutationsPerInput; ++mutation)
        {
            const auto damaged = mutate (original, random);
            ASSERT_TRUE (damaged.empty() ? file.replaceWithText ({}) : file.replaceWithData (damaged.data(), damaged.size()));
            EXPECT_EQ (store.loadGuiSettings(), TextFileStore::success) << "mutation " << mutation;
        }
    }
    removeAll (appDataBaseFolder());
}

// The window-scale file is read when an editor opens: a damaged one is read
// promptly, and opens the editor all the same at a size inside the factor's
// bounds. An editor takes long to make, so most damaged files are read the way
// the editor reads them, and every so often one opens a whole editor.
TEST (MutatedInput, DamagedWindowScaleFilesOpenTheEditor)
{
    using namespace SettingsFileTestSupport;
    const auto file = windowScaleFile();
    removeAll (file);
    {
        const auto processor = ProcessorTestSupport::makeProcessor (48000.0);

        // The editor writes the file as a valid one.
        finishWithin (timeLimit, "opening the editor", [&]
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
            editor->setSize (1200, 315);
        });
        const auto original = readBytes (file);
        ASSERT_FALSE (original.empty());

        const FrameworkAssertions::Tolerate damagedNames (xmlNameCheck);
        juce::Random random (4004);
        for (int mutation = 0; mutation < mutationsPerInput; ++mutation)
        {
            ASSERT_TRUE (writeBytes (file, mutate (original, random)));

            if (mutation % 50 == 0)
            {
                const auto bounds = openEditor (*processor);
                ASSERT_TRUE (bounds.getWidth() >= 200 && bounds.getWidth() <= 6400) << bounds.toString() << " after mutation " << mutation;
            }
            else
            {
                readWindowScale();
            }
        }
    }
    deliverPostedMessages();
    removeAll (file);
}

// The standalone shell reads its settings file when the program starts: a
// damaged one loads promptly, and is either left as it was or, when refused,
// put aside with its bytes so that the shell starts from its defaults. The
// same for the file saved again as UTF-16, whose text is checked once
// converted.
TEST (MutatedInput, DamagedStandaloneSettingsFilesLoad)
{
    using namespace SettingsFileTestSupport;
    const auto file = StandaloneSettingsFile::file();
    const auto damagedFile = StandaloneSettingsFile::damagedFile();
    removeAll (file);
    {
        ASSERT_TRUE (saveStandaloneSettingsAsTheShellDoes ("Speakers & Phones"));
        const auto utf8 = readBytes (file);
        ASSERT_FALSE (utf8.empty());

        const FrameworkAssertions::Tolerate damagedNames (xmlNameCheck);
        juce::Random random (5005);

        for (const auto& original : { utf8, utf16Bytes (utf8, false) })
        {
            for (int mutation = 0; mutation < mutationsPerInput; ++mutation)
            {
                const auto damaged = mutate (original, random);
                ASSERT_TRUE (writeBytes (file, damaged));
                removeAll (damagedFile);
                loadStandaloneSettings();
                ASSERT_EQ (readBytes (file.exists() ? file : damagedFile), damaged) << "mutation " << mutation;
            }
        }
    }
    removeAll (file);
    removeAll (damagedFile);
}

// Text that is not valid UTF-8 with an entity inside a quoted value sent the
// framework's XML reader round in circles.
const std::string loopingStateText = "<state><PARAM id=\"pre\xf1\x19\x0e" "e&\xbb\xa6\x95-delay\" value=\"120.0\"/><PARAM id=\"mix\" value=\"0.9\"/></state>";

TEST (MutatedInput, StateWithInvalidUtf8IsRefusedInsteadOfHangingTheReader)
{
    const auto processor = ProcessorTestSupport::makeProcessor (48000.0);
    setParameter (*processor, "mix", 0.4f);

    const auto& text = loopingStateText;
    juce::MemoryBlock blob;
    juce::MemoryOutputStream stream (blob, false);
    stream.writeInt (0x21324356);
    stream.writeInt ((int) text.size() + 1);
    stream.write (text.data(), text.size() + 1);
    stream.flush();

    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.4f);
}

// The same text as a preset file. Loaded on a thread of its own, so that a
// reader that loops fails the test instead of hanging the program.
TEST (MutatedInput, PresetFileWithInvalidUtf8IsRefusedInsteadOfHangingTheReader)
{
    removeAll (companyDocumentsFolder());
    auto processor = ProcessorTestSupport::makeProcessor (48000.0);
    setParameter (*processor, "mix", 0.4f);

    const auto file = processor->presetManager->getPresetFile ("Looping");
    ASSERT_TRUE (file.replaceWithData (loopingStateText.data(), loopingStateText.size()));

    auto* presets = processor->presetManager.get();
    TimeLimitedRun load ([presets] { presets->loadPreset ("Looping"); });

    if (! load.finishesWithin (std::chrono::seconds (5)))
    {
        // The reader still runs on the processor: it is left to it.
        processor.release();
        FAIL() << "loading the preset file did not end";
    }

    EXPECT_FLOAT_EQ (parameterValue (*processor, "mix"), 0.4f);
    EXPECT_EQ (processor->presetManager->currentPresetName.toString(), "");
    processor.reset();
    removeAll (companyDocumentsFolder());
}
