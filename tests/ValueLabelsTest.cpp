/*
 * Tests that the processor's value labels show parameter values as text, for changes made on the
 * message thread and on other threads. A parameter write sets recomputeFlag at once for the four
 * reverb-shape parameters. Label texts change only when posted messages or deferred changes are
 * delivered. The decay label is rebuilt from decay, size and density together. The tests also
 * check the order in which labels change, and that nothing goes wrong when messages outlive the
 * processor.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "ValueLabelText.h"

#include <thread>

namespace
{
    // Records every text change of the processor's seven labels, in order.
    struct LabelChangeRecorder : juce::Label::Listener
    {
        // The seven labels are listed in a fixed order, and each change is recorded by the label's
        // component name, such as "label_decay". The test strings depend on those names.
        explicit LabelChangeRecorder (PluginProcessor& p)
            : labels { p.inputLabel.get(), p.densityLabel.get(), p.preDelayLabel.get(), p.sizeLabel.get(),
                       p.decayLabel.get(), p.mixLabel.get(), p.outputLabel.get() }
        {
            for (auto* label : labels)
                label->addListener (this);
        }

        // Each label drops this listener before the recorder goes away. Otherwise a later text
        // change would call into a destroyed object. Tests declare the recorder after the
        // processor, so the recorder is destroyed first.
        ~LabelChangeRecorder() override
        {
            for (auto* label : labels)
                label->removeListener (this);
        }

        void labelTextChanged (juce::Label* label) override { changes.add (label->getName()); }

        std::vector<juce::Label*> labels;
        juce::StringArray changes;
    };

    struct LabelTextRow
    {
        std::vector<std::pair<const char*, float>> parameters;
        // A pointer to the processor's member that owns the label, so one table can check
        // different labels. It is read back with processor.*row.label.
        std::unique_ptr<juce::Label> PluginProcessor::*label;
        const char* text;
    };
}

TEST (ValueLabels, StartWithTheDefaultTexts)
{
    PluginProcessor processor;

    EXPECT_EQ (processor.inputLabel->getText(), "1.00");
    EXPECT_EQ (processor.preDelayLabel->getText(), "0ms");
    EXPECT_EQ (processor.sizeLabel->getText(), "201m");
    EXPECT_EQ (processor.densityLabel->getText(), "0.50");
    EXPECT_EQ (processor.decayLabel->getText(), "2.39");
    EXPECT_EQ (processor.mixLabel->getText(), "100%");
    EXPECT_EQ (processor.outputLabel->getText(), "1.00");
}

TEST (ValueLabels, PostedTextsFollowTheParameters)
{
    using P = PluginProcessor;
    // Every row runs on the same processor, so values carry over from row to row. The first two
    // decay rows set all three inputs, but the last one sets decay to 0.33 with size 0.833 and
    // density 0.5, giving "2.39" and "201m". Those texts are the defaults in the previous test.
    const LabelTextRow rows[] = {
        { { { "mix", 0.0f } }, &P::mixLabel, "0%" },
        { { { "mix", 0.01f } }, &P::mixLabel, "0%" },
        { { { "mix", 0.02f } }, &P::mixLabel, "0%" },
        { { { "mix", 0.03f } }, &P::mixLabel, "3%" },
        { { { "mix", 0.5f } }, &P::mixLabel, "50%" },
        { { { "mix", 1.0f } }, &P::mixLabel, "100%" },
        { { { "density", 0.0f } }, &P::densityLabel, "0.00" },
        { { { "density", 0.5f } }, &P::densityLabel, "0.50" },
        { { { "density", 0.8f } }, &P::densityLabel, "0.79" },
        { { { "size", 0.33f } }, &P::sizeLabel, "0m" },
        { { { "size", 0.5f } }, &P::sizeLabel, "68m" },
        { { { "size", 0.833f } }, &P::sizeLabel, "201m" },
        { { { "size", 1.0f } }, &P::sizeLabel, "268m" },
        { { { "pre-delay", 320.0f } }, &P::preDelayLabel, "320ms" },
        { { { "pre-delay", 17.0f } }, &P::preDelayLabel, "17ms" },
        { { { "input", 1.5f } }, &P::inputLabel, "1.50" },
        { { { "input", 0.0f } }, &P::inputLabel, "0.00" },
        { { { "output", 1.5f } }, &P::outputLabel, "1.50" },
        { { { "output", 0.0f } }, &P::outputLabel, "0.00" },
        { { { "decay", 0.212f }, { "size", 0.33f }, { "density", 0.0f } }, &P::decayLabel, "0.54" },
        { { { "decay", 0.8f }, { "size", 1.0f }, { "density", 0.8f } }, &P::decayLabel, "60.35" },
        { { { "decay", 0.33f }, { "size", 0.833f }, { "density", 0.5f } }, &P::decayLabel, "2.39" },
    };

    PluginProcessor processor;

    for (const auto& row : rows)
    {
        for (const auto& [id, value] : row.parameters)
            setParameter (processor, id, value);

        // Texts arrive only through posted messages, so they must be delivered before a label is
        // read.
        deliverPostedMessages();
        // If the check fails, the message names the row by its first parameter and value.
        EXPECT_EQ ((processor.*row.label)->getText(), row.text) << row.parameters.front().first << " " << row.parameters.front().second;
    }
}

TEST (ValueLabels, OrderOfLabelUpdatesAndRecomputeFlags)
{
    const struct
    {
        const char* id;
        float value;
        // Expected recomputeFlag after one write: 1 for pre-delay, size, density and decay; 0 for
        // input, mix, output and bypass.
        int flagAfterwards;
        // The expected label changes in order. Size updates the decay label before the size label,
        // and density updates density before decay. Bypass has no label, so nothing changes.
        juce::StringArray labelsInOrder;
    } rows[] = {
        { "input", 0.5f, 0, { "label_input" } },
        { "pre-delay", 100.0f, 1, { "label_predelay" } },
        { "size", 0.5f, 1, { "label_decay", "label_size" } },
        { "density", 0.2f, 1, { "label_density", "label_decay" } },
        { "decay", 0.6f, 1, { "label_decay" } },
        { "mix", 0.5f, 0, { "label_mix" } },
        { "output", 0.5f, 0, { "label_output" } },
        { "bypass", 1.0f, 0, {} },
    };

    PluginProcessor processor;
    LabelChangeRecorder recorder (processor);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        // The flag and the log are reset for each row, so a row sees only its own write.
        processor.recomputeFlag = 0;
        recorder.changes.clear();

        setParameter (processor, row.id, row.value);

        EXPECT_EQ (processor.recomputeFlag.load(), row.flagAfterwards);
        // The flag must rise while the call is still running, but texts must wait for delivery.
        EXPECT_TRUE (recorder.changes.isEmpty()) << "labels change only on the message loop";

        deliverPostedMessages();
        EXPECT_EQ (recorder.changes, row.labelsInOrder);
    }
}

// Each row commits size and density first, in a batch of its own. The decay write is then the only
// change in the second batch, so a stale size or density would show as a wrong text.
TEST (ValueLabels, DecayTurnedAloneShowsItsOwnDecayTime)
{
    // Size and density stay where they are while only the Decay knob moves;
    // the decay time must come from the new decay with the size and density
    // in their own places.
    const struct { float size; float density; float decay; const char* text; } rows[] = {
        { 0.833f, 0.5f, 0.6f, "11.90" },
        { 0.5f, 0.2f, 0.25f, "0.90" },
        { 0.4f, 0.7f, 0.75f, "27.99" },
    };

    PluginProcessor processor;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (::testing::Message() << "decay " << row.decay);
        setParameter (processor, "size", row.size);
        setParameter (processor, "density", row.density);
        deliverPostedMessages();

        setParameter (processor, "decay", row.decay);
        deliverPostedMessages();
        EXPECT_EQ (processor.decayLabel->getText(), juce::String (row.text));
    }
}

TEST (ValueLabels, AutomationFromAnotherThreadReachesTheLabels)
{
    PluginProcessor processor;
    LabelChangeRecorder recorder (processor);
    // Cleared so that the check after the thread shows the automation raised the flag, not
    // construction.
    processor.recomputeFlag = 0;

    // A host automating from its audio thread: the flag rises at once, the
    // texts follow on the message thread from the parameters' values.
    std::thread automation ([&processor]
    {
        setParameter (processor, "mix", 0.5f);
        setParameter (processor, "size", 0.5f);
        setParameter (processor, "input", 0.25f);
    });
    // The thread is joined before any check, so all three writes have finished.
    automation.join();

    EXPECT_EQ (processor.recomputeFlag.load(), 1);
    EXPECT_TRUE (recorder.changes.isEmpty());

    deliverDeferredChanges();
    EXPECT_EQ (processor.mixLabel->getText(), "50%");
    EXPECT_EQ (processor.sizeLabel->getText(), "68m");
    EXPECT_EQ (processor.inputLabel->getText(), "0.25");
    // Decay and density keep the values 0.33 and 0.5 from the default texts. Only size has moved,
    // to 0.5, yet the decay text must still follow it.
    EXPECT_EQ (processor.decayLabel->getText(), ValueLabelText::decayTime (0.33f, 0.5f, 0.5f));
    // Output was never written, so its label must not be touched even though other labels were
    // refreshed.
    EXPECT_FALSE (recorder.changes.contains ("label_output"));
}

namespace
{
    // The texts the seven labels must show for the parameters' current values.
    void expectLabelsShowTheCurrentValues (PluginProcessor& p)
    {
        EXPECT_EQ (p.inputLabel->getText(), ValueLabelText::gain (p.inputParameter->get()));
        EXPECT_EQ (p.preDelayLabel->getText(), ValueLabelText::preDelay (p.preDelayParameter->get()));
        EXPECT_EQ (p.sizeLabel->getText(), ValueLabelText::size (p.sizeParameter->get()));
        EXPECT_EQ (p.densityLabel->getText(), ValueLabelText::density (p.densityParameter->get()));
        // Decay is checked against all three of its inputs' current values, not against the value
        // decay last had when posted.
        EXPECT_EQ (p.decayLabel->getText(),
                   ValueLabelText::decayTime (p.decayParameter->get(), p.sizeParameter->get(), p.densityParameter->get()));
        EXPECT_EQ (p.mixLabel->getText(), ValueLabelText::mix (p.mixParameter->get()));
        EXPECT_EQ (p.outputLabel->getText(), ValueLabelText::gain (p.outputParameter->get()));
    }
}

// Texts of changes made on the message thread (a knob dragged) travel as
// messages; changes made on other threads (automation from a host's audio
// thread) reach the labels later from the parameters' values. Whatever the
// interleaving, no label may be left showing a value its parameter no longer has.
TEST (ValueLabels, EndShowingTheCurrentValuesWhateverThreadsChangedThem)
{
    // busy: the message thread is held up for half a second (long enough for
    // the framework's timer thread to count its timers down past due while
    // its earlier call waits), so that a timer runs before what is posted next.
    enum Where { audioThread, messageThread, deliver, busy };
    // For deliver and busy steps, id and value are left as null and zero and are never read.
    struct Step { Where where; const char* id; float value; };

    // Each sequence mixes writes from both threads in a different order. A text posted from the
    // message thread could arrive after a later write from another thread, and the final check
    // catches any label left on that older value.
    const std::vector<std::vector<Step>> sequences = {
        // Automation to 0.3, a drag to 0.6, automation back to 0.3 before anything arrives.
        { { audioThread, "mix", 0.3f }, { messageThread, "mix", 0.6f }, { audioThread, "mix", 0.3f } },
        { { audioThread, "mix", 0.3f }, { busy }, { messageThread, "mix", 0.6f }, { audioThread, "mix", 0.3f } },
        { { messageThread, "mix", 0.6f }, { audioThread, "mix", 0.3f } },
        { { audioThread, "mix", 0.3f }, { messageThread, "mix", 0.6f } },
        { { audioThread, "mix", 0.3f }, { deliver }, { messageThread, "mix", 0.6f }, { audioThread, "mix", 0.3f } },
        // The decay time follows three parameters.
        { { audioThread, "size", 0.5f }, { messageThread, "density", 0.2f }, { audioThread, "decay", 0.7f },
          { messageThread, "size", 0.9f }, { audioThread, "density", 0.6f } },
        { { audioThread, "size", 0.5f }, { busy }, { messageThread, "density", 0.2f }, { audioThread, "decay", 0.7f },
          { messageThread, "size", 0.9f }, { audioThread, "size", 0.4f } },
        { { messageThread, "decay", 0.25f }, { audioThread, "size", 0.4f }, { messageThread, "input", 1.2f },
          { audioThread, "input", 0.4f }, { messageThread, "output", 0.7f }, { audioThread, "pre-delay", 250.0f },
          { messageThread, "pre-delay", 10.0f } },
    };

    for (size_t i = 0; i < sequences.size(); ++i)
    {
        SCOPED_TRACE (::testing::Message() << "sequence " << i);
        // A new processor for each sequence, so no earlier sequence's values or pending texts can
        // leak in.
        PluginProcessor processor;

        for (const auto& step : sequences[i])
        {
            // Steps run in the order listed. The final else branch is busy, which sleeps on this
            // thread for 500 ms.
            if (step.where == audioThread)
                setParameterOnAnotherThread (processor, step.id, step.value);
            else if (step.where == messageThread)
                setParameter (processor, step.id, step.value);
            else if (step.where == deliver)
                deliverDeferredChanges();
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (500));
        }

        // One last delivery, so anything still pending has reached the labels before they are
        // compared.
        deliverDeferredChanges();
        expectLabelsShowTheCurrentValues (processor);
    }
}

TEST (ValueLabels, TextPostedBeforeTheProcessorGoesIsDropped)
{
    {
        // The processor is destroyed while texts for size and mix are still posted and not yet
        // delivered.
        PluginProcessor processor;
        setParameter (processor, "size", 0.5f);
        setParameter (processor, "mix", 0.5f);
    }

    // Delivering those messages after destruction must not reach the destroyed labels. SUCCEED
    // only marks that delivery finished.
    deliverPostedMessages();
    SUCCEED();
}
