/*
 * Checks a freshly made PluginProcessor the way a host and its editor first meet it. It covers the
 * fixed answers given to the host, and the labels, bypass button and lamp images built at
 * construction. It also covers how the bypass parameter reaches both the audio path (bypassState)
 * and the button. Each test makes its own processor, and the TestHelpers.h helpers deliver
 * deferred and posted messages so that changes queued for the message thread can be seen. The last
 * test releases a processor while its bypass change may still be queued, then delivers the queue.
 */
#include <gtest/gtest.h>

#include "KestrovaResources.h"
#include "TestHelpers.h"

TEST (ProcessorBasics, FixedAnswersToTheHost)
{
    PluginProcessor processor;

    EXPECT_EQ (processor.getName(), "Kestrova");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Hosts read the tail before they prepare the processor: a reverb must not say 0.
    EXPECT_GT (processor.getTailLengthSeconds(), 1.0);
    EXPECT_LT (processor.getTailLengthSeconds(), 60.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    // Indices below zero or past the single program give the same empty name as index 0.
    for (const int index : { -1, 0, 1, 99 })
        EXPECT_EQ (processor.getProgramName (index), "") << index;

    // With one program, choosing another program or renaming one changes nothing, as the two
    // checks below show.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Hall");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
}

TEST (ProcessorBasics, FreshProcessorHasItsComponentsReady)
{
    PluginProcessor processor;

    EXPECT_EQ (processor.recomputeFlag.load(), 1);

    // Each label is paired with the component name it must carry. ASSERT_NE stops the test at the
    // first missing label, so the name check never dereferences null.
    const std::pair<juce::Label*, const char*> labels[] = {
        { processor.inputLabel.get(), "label_input" },     { processor.densityLabel.get(), "label_density" },
        { processor.preDelayLabel.get(), "label_predelay" }, { processor.sizeLabel.get(), "label_size" },
        { processor.decayLabel.get(), "label_decay" },     { processor.mixLabel.get(), "label_mix" },
        { processor.outputLabel.get(), "label_output" },
    };
    for (const auto& [label, name] : labels)
    {
        ASSERT_NE (label, nullptr) << name;
        EXPECT_EQ (label->getName(), name);
    }

    auto& button = *processor.bypassButton;
    EXPECT_EQ (button.getName(), "bypass");
    EXPECT_EQ (button.getStyle(), juce::DrawableButton::ImageStretched);
    EXPECT_TRUE (button.isToggleable());
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getToggleStateValue().toString(), "0");
    EXPECT_TRUE (processor.bypassState->isProcessing());

    // All four text and background colours are fully transparent (ARGB 0), so only the lamp image
    // shows. std::hex prints a failing id in hex.
    for (const auto colourId : { juce::DrawableButton::textColourId, juce::DrawableButton::textColourOnId,
                                 juce::DrawableButton::backgroundColourId, juce::DrawableButton::backgroundOnColourId })
        EXPECT_EQ (button.findColour (colourId).getARGB(), 0u) << std::hex << colourId;

    ASSERT_NE (button.getNormalImage(), nullptr);
    // The normal image is a different object from bypassImageOff, so the button holds its own
    // drawable rather than the processor's.
    EXPECT_NE (button.getNormalImage(), processor.bypassImageOff.get()) << "the button keeps a copy";
}

TEST (ProcessorBasics, BypassLampsAreSquareImagesWithAlpha)
{
    PluginProcessor processor;

    for (auto* drawable : { processor.bypassImageOff.get(), processor.bypassImageOn.get() })
    {
        ASSERT_NE (drawable, nullptr);
        const auto image = drawable->getImage();
        // Both lamps are 250 by 250, so the pixel read at (125, 125) below is the centre.
        EXPECT_EQ (image.getWidth(), 250);
        EXPECT_EQ (image.getHeight(), 250);
        EXPECT_TRUE (image.hasAlphaChannel());
    }

    // The lit lamp (bypass off) is orange at its centre; the unlit one is pale.
    const auto lit = processor.bypassImageOff->getImage().getPixelAt (125, 125);
    const auto unlit = processor.bypassImageOn->getImage().getPixelAt (125, 125);
    // Lit means red exceeds blue by more than 100 of 255. Unlit means red and blue lie within 40
    // of each other, a near-grey.
    EXPECT_GT (lit.getRed(), lit.getBlue() + 100);
    EXPECT_LT (std::abs (unlit.getRed() - unlit.getBlue()), 40);
}

// The audio path reads the parameter itself; the button only shows it. A
// change with its gesture on the message thread (the editor's attachment, a
// host's own control) shows at once; one from another thread reaches the
// audio path at once and the button on the message thread's next look.
TEST (ProcessorBasics, AudioPathReadsTheBypassParameterAndTheButtonShowsIt)
{
    PluginProcessor processor;
    auto& parameter = *processor.bypassParameter;

    // This gesture runs on the message thread, so the button follows with no message delivery in
    // between.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (1.0f);
    parameter.endChangeGesture();
    EXPECT_TRUE (processor.bypassButton->getToggleState());
    EXPECT_FALSE (processor.bypassState->isProcessing());

    setParameterOnAnotherThread (processor, "bypass", 0.0f);
    EXPECT_TRUE (processor.bypassState->isProcessing());
    // Only once deferred changes are delivered does the button follow the change made on the other
    // thread.
    deliverDeferredChanges();
    EXPECT_FALSE (processor.bypassButton->getToggleState());
}

TEST (ProcessorBasics, HostBypassReachesTheAudioPathWithoutAnEditor)
{
    PluginProcessor processor;
    // No editor exists, so keeping the button in step is left to the processor itself.
    ASSERT_EQ (processor.getActiveEditor(), nullptr);

    processor.bypassParameter->setValueNotifyingHost (1.0f);
    // The button follows once posted messages are delivered.
    deliverPostedMessages();
    EXPECT_TRUE (processor.bypassButton->getToggleState());
    EXPECT_FALSE (processor.bypassState->isProcessing());

    processor.bypassParameter->setValueNotifyingHost (0.0f);
    deliverPostedMessages();
    EXPECT_FALSE (processor.bypassButton->getToggleState());
    EXPECT_TRUE (processor.bypassState->isProcessing());
}

TEST (ProcessorBasics, ReleasingAProcessorWithPendingBypassChangesIsSafe)
{
    {
        PluginProcessor processor;
        // The processor is destroyed at the closing brace while its bypass change may still be
        // queued. Delivering posted messages afterwards must not touch it, and reaching SUCCEED
        // means nothing crashed.
        processor.bypassParameter->setValueNotifyingHost (1.0f);
    }
    deliverPostedMessages();
    SUCCEED();
}
