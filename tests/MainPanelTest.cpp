/*
 * Tests the plug-in's editor panel opened over a fresh processor. It covers the fixed layout at
 * any bounds, the children shown and their fonts, and the two-way links between knobs, the bypass
 * button and parameters, including state restore and presets. It also covers how processor-owned
 * components survive closing and reopening, and what reaches the host when the window gets real
 * mouse input. The MainPanel fixture builds and tears down the processor and panel in order.
 * HostSideRecord listens to the processor and records the gesture and value calls a host would
 * receive.
 */
#include <gtest/gtest.h>

#include "CustomFont.h"
#include "MouseClicks.h"
#include "OpenPanel.h"
#include "PluginEditor.h"
#include "TestHelpers.h"

#include <algorithm>
#include <vector>

namespace
{
    class MainPanel : public ::testing::Test
    {
    protected:
        // processor is declared before panel, so it exists when openPanel builds the panel over
        // it.
        MainPanel() : processor (std::make_unique<PluginProcessor>()), panel (openPanel (*processor)) {}

        ~MainPanel() override
        {
            // The panel goes first, while the processor whose components it shows is still alive.
            // Posted messages are then delivered so none from this test runs later.
            panel.reset();
            processor.reset();
            deliverPostedMessages();
        }

        juce::Slider& knob (const char* parameterId)
        {
            // knobPlaces and knobSliders share indices, so a place's position is its slider's
            // position. An id with no knob throws, which gtest reports as a failure of the test.
            for (size_t i = 0; i < PluginEditor::knobPlaces.size(); ++i)
                if (juce::String (PluginEditor::knobPlaces[i].parameterId) == parameterId)
                    return *panel->knobSliders[i];

            throw std::logic_error ("no knob for the parameter");
        }

        void expectLayout()
        {
            // The expected coordinates are fixed. The panel keeps its 800 by 178 size and places
            // its children the same way whatever bounds it is given.
            EXPECT_EQ (panel->getWidth(), 800);
            EXPECT_EQ (panel->getHeight(), 178);

            const std::pair<const char*, juce::Rectangle<int>> knobs[] {
                { "input", { 86, 104, 40, 40 } },  { "pre-delay", { 184, 104, 40, 40 } },
                { "size", { 380, 104, 40, 40 } },  { "density", { 257, 39, 40, 40 } },
                { "decay", { 504, 39, 40, 40 } },  { "mix", { 576, 104, 40, 40 } },
                { "output", { 674, 104, 40, 40 } },
            };

            for (const auto& [id, bounds] : knobs)
                EXPECT_EQ (knob (id).getBounds(), bounds) << id;

            // The labels, button and meter belong to the processor, so they are reached through it
            // rather than the panel.
            const std::pair<juce::Label*, juce::Rectangle<int>> labels[] {
                { processor->inputLabel.get(), { 131, 115, 50, 22 } },  { processor->densityLabel.get(), { 202, 50, 53, 22 } },
                { processor->preDelayLabel.get(), { 239, 121, 29, 12 } }, { processor->sizeLabel.get(), { 439, 121, 24, 11 } },
                { processor->decayLabel.get(), { 559, 56, 29, 9 } },    { processor->mixLabel.get(), { 530, 121, 35, 10 } },
                { processor->outputLabel.get(), { 626, 121, 35, 10 } },
            };

            for (const auto& [label, bounds] : labels)
                EXPECT_EQ (label->getBounds(), bounds) << label->getName();

            EXPECT_EQ (processor->bypassButton->getBounds(), juce::Rectangle<int> (271, 101, 60, 60));
            EXPECT_EQ (processor->roundMeter->getBounds(), juce::Rectangle<int> (386, 45, 28, 28));
        }

        void expectLabelTextsFit()
        {
            for (auto* label : panel->valueLabels)
            {
                // The text's width must fit inside the label minus its border. Wider text would be
                // squeezed or cut to an ellipsis.
                const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
                EXPECT_LE (label->getFont().getStringWidthFloat (label->getText()), (float) area.getWidth())
                    << label->getName() << " \"" << label->getText() << "\"";
            }
        }

        std::unique_ptr<PluginProcessor> processor;
        std::unique_ptr<PluginEditor> panel;
    };
}

TEST_F (MainPanel, ChildrenSitWhereTheLayoutSaysAtAnySizeTheParentAsksFor)
{
    expectLayout();

    juce::Component parent;
    parent.addAndMakeVisible (*panel);

    // The asked-for rectangles are larger, smaller and empty. Each time only the position is
    // taken, and the size stays 800 by 178.
    for (const auto& asked : { juce::Rectangle<int> (0, 32, 1000, 222), juce::Rectangle<int> (5, 7, 10, 10),
                               juce::Rectangle<int> (0, 0, 0, 0) })
    {
        panel->setBounds (asked);
        EXPECT_EQ (panel->getPosition(), asked.getPosition());
        expectLayout();
    }

    // Detached before the local parent goes out of scope at the end of the test, which happens
    // before the fixture destroys the panel.
    parent.removeChildComponent (panel.get());
}

TEST_F (MainPanel, ShowsEveryChildOverTheStripKnobsAndKeepsTheLabelsLegible)
{
    ASSERT_NE (panel->knobLookAndFeel, nullptr);
    // The knobs draw from a filmstrip of 256 frames, each 128 by 128 pixels.
    EXPECT_EQ (panel->knobLookAndFeel->numFrames, 256);
    EXPECT_EQ (panel->knobLookAndFeel->frameWidth, 128);
    EXPECT_EQ (panel->knobLookAndFeel->frameHeight, 128);

    for (auto& slider : panel->knobSliders)
    {
        EXPECT_EQ (&slider->getLookAndFeel(), panel->knobLookAndFeel);
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
    }

    for (auto* child : panel->getChildren())
        EXPECT_TRUE (child->isVisible() && child->isEnabled()) << child->getName();

    // Stacked from the bottom: knobs, labels, bypass button, meter.
    ASSERT_EQ (panel->getNumChildComponents(), 16);
    // The 16 children are the 7 knobs, the 7 value labels, the bypass button and the meter. So
    // indices 14 and 15 are the two topmost.
    EXPECT_EQ (panel->getChildComponent (14), processor->bypassButton.get());
    EXPECT_EQ (panel->getChildComponent (15), processor->roundMeter.get());

    const auto typeface = getCustomFont().getTypefacePtr();
    for (auto* label : panel->valueLabels)
    {
        EXPECT_EQ (label->getFont().getTypefacePtr(), typeface) << label->getName();
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 8.45f) << label->getName();
        EXPECT_FALSE (label->isEditableOnSingleClick() || label->isEditableOnDoubleClick());
        EXPECT_EQ (&label->getLookAndFeel(), &panel->customFontLookAndFeel);
    }

    // Every label's text fits its box, with all parameters at either end of
    // their ranges too: no text gets squeezed or cut to an ellipsis.
    for (const bool atMaximum : { false, true })
    {
        // Three checks run in all: at the defaults, then with every knob's parameter at 0, then,
        // after the loop, at 1. atMaximum picks the value set for the check that follows.
        expectLabelTextsFit();

        for (const auto& place : PluginEditor::knobPlaces)
        {
            auto* parameter = processor->valueTreeState.getParameter (place.parameterId);
            parameter->setValueNotifyingHost (atMaximum ? 1.0f : 0.0f);
        }

        // Label texts follow parameters through posted messages, so these are delivered before the
        // next check.
        deliverPostedMessages();
    }

    expectLabelTextsFit();
}

TEST_F (MainPanel, KnobsAndParametersFollowEachOtherBothWays)
{
    // A knob turned by the user sets its parameter.
    knob ("size").setValue (0.5, juce::sendNotificationSync);
    // sendNotificationSync makes the knob set its parameter at once, with no message delivery.
    EXPECT_FLOAT_EQ (parameterValue (*processor, "size"), 0.5f);

    // The host's automation moves the knob.
    setParameter (*processor, "mix", 0.25f);
    // Here the knob follows setParameter with no message delivery.
    EXPECT_DOUBLE_EQ (knob ("mix").getValue(), 0.25);

    // A restored host state moves the knobs.
    auto other = std::make_unique<PluginProcessor>();
    setParameter (*other, "pre-delay", 120.0f);
    setParameter (*other, "decay", 0.5f);
    juce::MemoryBlock state;
    other->getStateInformation (state);
    // State saved from a second processor is restored into this one. The knobs follow only once
    // the posted messages are delivered.
    processor->setStateInformation (state.getData(), (int) state.getSize());
    deliverPostedMessages();
    EXPECT_DOUBLE_EQ (knob ("pre-delay").getValue(), 120.0);
    // A tolerance rather than exact equality, as the value passes through the saved state.
    EXPECT_NEAR (knob ("decay").getValue(), 0.5, 1e-6);

    // So does a loaded preset.
    removeAll (companyDocumentsFolder());
    // The documents folder is emptied before and after, so no preset file from elsewhere
    // interferes or stays behind.
    setParameter (*other, "density", 0.2f);
    other->presetManager->savePreset ("Knob Test");
    processor->presetManager->loadPreset ("Knob Test");
    deliverPostedMessages();
    EXPECT_NEAR (knob ("density").getValue(), 0.2, 1e-6);
    removeAll (companyDocumentsFolder());
}

TEST_F (MainPanel, BypassButtonAndParameterFollowEachOtherBothWays)
{
    auto& button = *processor->bypassButton;
    ASSERT_FALSE (button.getToggleState());

    // triggerClick acts asynchronously, so the toggle and the parameter change only after the
    // posted messages are delivered.
    button.triggerClick();
    deliverPostedMessages();
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (parameterValue (*processor, "bypass"), 1.0f);

    setParameter (*processor, "bypass", 0.0f);
    deliverPostedMessages();
    EXPECT_FALSE (button.getToggleState());
}

TEST_F (MainPanel, ClosingAndReopeningKeepsTheProcessorsComponentsAndTheirStates)
{
    setParameter (*processor, "input", 1.25f);
    setParameter (*processor, "bypass", 1.0f);
    deliverPostedMessages();
    // outputLevel is atomic and is read back with load() below.
    processor->roundMeter->outputLevel = 8.0f;

    juce::StringArray texts;
    for (auto* label : panel->valueLabels)
        texts.add (label->getText());
    // The input label shows the plain value set above, 1.25.
    ASSERT_EQ (processor->inputLabel->getText(), "1.25");

    const auto* meter = processor->roundMeter.get();
    // Closing the panel must leave the processor's components alive and only detach them, with
    // their states kept.
    panel.reset();

    for (auto* component : std::initializer_list<juce::Component*> {
             processor->inputLabel.get(), processor->densityLabel.get(), processor->preDelayLabel.get(),
             processor->sizeLabel.get(), processor->decayLabel.get(), processor->mixLabel.get(),
             processor->outputLabel.get(), processor->bypassButton.get(), processor->roundMeter.get() })
        EXPECT_EQ (component->getParentComponent(), nullptr) << component->getName();

    EXPECT_TRUE (processor->bypassButton->getToggleState());
    EXPECT_EQ (processor->roundMeter->outputLevel.load(), 8.0f);

    // The reopened panel takes the very same component objects back as its children.
    panel = openPanel (*processor);

    for (int i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ (panel->valueLabels[(size_t) i]->getText(), texts[i]);
        EXPECT_EQ (panel->valueLabels[(size_t) i]->getParentComponent(), panel.get());
    }

    EXPECT_TRUE (processor->bypassButton->getToggleState());
    EXPECT_EQ (processor->roundMeter.get(), meter);
    EXPECT_EQ (meter->getParentComponent(), panel.get());
}

namespace
{
    // What the plug-in's wrappers hear and tell the host: gesture begins and
    // ends and value changes, each with the parameter's index.
    class HostSideRecord : public juce::AudioProcessorListener
    {
    public:
        struct Event
        {
            char kind; // 'b'egin, 'v'alue, 'e'nd
            int parameterIndex;
        };

        // Each callback appends in arrival order. Whole-processor changes are ignored.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ({ 'v', index }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index }); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index }); }

        // One gesture on the one parameter: its begin, at least one value, its end.
        void expectOneGestureOn (int parameterIndex) const
        {
            // Fewer than three events cannot hold a begin, a value and an end, so the check stops
            // there.
            ASSERT_GE (events.size(), 3u);
            EXPECT_EQ (events.front().kind, 'b');
            EXPECT_EQ (events.back().kind, 'e');

            for (size_t i = 0; i < events.size(); ++i)
            {
                EXPECT_EQ (events[i].parameterIndex, parameterIndex) << "event " << i;
                // Every event but the first and last must be a value change.
                if (i > 0 && i + 1 < events.size())
                    EXPECT_EQ (events[i].kind, 'v') << "event " << i;
            }
        }

        std::vector<Event> events;
    };

    int parameterIndex (PluginProcessor& processor, const char* id)
    {
        // The index matches the one the listener callbacks receive.
        return processor.valueTreeState.getParameter (id)->getParameterIndex();
    }
}

// The user's drag of a knob and click on the bypass button reach the host as
// gestures, through the panel's window as the windowing system delivers them.
TEST_F (MainPanel, DragOfAKnobAndClickOnBypassReachTheHostAsOneGestureEach)
{
    // On the desktop the panel gets a peer, the window that MouseClicks sends events through.
    // Without one, those calls return doing nothing, hence the assertion.
    panel->addToDesktop (0);
    panel->setVisible (true);
    ASSERT_NE (panel->getPeer(), nullptr);

    HostSideRecord record;
    processor->addListener (&record);

    const auto sizeBefore = parameterValue (*processor, "size");
    // Index 2 of knobPlaces is asserted next to be the size knob. Its centre is where the drag
    // starts.
    const auto centre = PluginEditor::knobPlaces[2].bounds.getCentre().toFloat();
    ASSERT_STREQ (PluginEditor::knobPlaces[2].parameterId, "size");

    // An upward drag raises the value. The test expects it to reach the host as one begin, then
    // values, then one end, all on size.
    MouseClicks::dragUp (*panel, centre, 30.0f);

    EXPECT_GT (parameterValue (*processor, "size"), sizeBefore);
    EXPECT_DOUBLE_EQ (knob ("size").getValue(), (double) parameterValue (*processor, "size"));
    record.expectOneGestureOn (parameterIndex (*processor, "size"));

    record.events.clear();
    MouseClicks clicks;
    clicks.click (*panel, PluginEditor::bypassButtonBounds.getCentre().toFloat(), MouseClicks::left());
    deliverPostedMessages();
    EXPECT_EQ (parameterValue (*processor, "bypass"), 1.0f);
    EXPECT_TRUE (processor->bypassButton->getToggleState());
    record.expectOneGestureOn (parameterIndex (*processor, "bypass"));
    // A click gives exactly three events: begin, one value, end.
    EXPECT_EQ (record.events.size(), 3u);

    processor->removeListener (&record);
    panel->removeFromDesktop();
}

// The host automates a parameter from its audio thread, and the panel shows
// the change a moment later. A user who meanwhile double-clicks a knob back to
// the value the host has just set, or clicks bypass onto the state the host
// has just set, changes nothing: no value reaches the host, and a click sends
// no gesture either.
TEST_F (MainPanel, AKnobOrButtonSetToTheValueItsParameterAlreadyHoldsSendsTheHostNoValue)
{
    panel->addToDesktop (0);
    panel->setVisible (true);
    ASSERT_NE (panel->getPeer(), nullptr);

    ASSERT_STREQ (PluginEditor::knobPlaces[2].parameterId, "size");
    auto* size = processor->valueTreeState.getParameter ("size");
    // The default is converted from its 0 to 1 form into the parameter's own units, the units the
    // knob shows.
    const auto sizeDefault = size->convertFrom0to1 (size->getDefaultValue());
    setParameter (*processor, "size", 0.5f);
    ASSERT_DOUBLE_EQ (knob ("size").getValue(), 0.5);

    HostSideRecord record;
    processor->addListener (&record);

    const auto countValues = [&record]
    {
        return std::count_if (record.events.begin(), record.events.end(), [] (const auto& event) { return event.kind == 'v'; });
    };

    // A host change from another thread reaches the knob only later, as the next line asserts. So
    // the knob still shows 0.5 while the parameter already holds the default.
    setParameterOnAnotherThread (*processor, "size", sizeDefault);
    ASSERT_DOUBLE_EQ (knob ("size").getValue(), 0.5) << "the knob was expected to show the host's change only later";
    record.events.clear();

    MouseClicks clicks;
    const auto knobCentre = PluginEditor::knobPlaces[2].bounds.getCentre().toFloat();
    // Two clicks at one point form a double-click, which the test expects to return the knob to
    // its default. That is the value the parameter already holds, so no value event may follow.
    clicks.click (*panel, knobCentre, MouseClicks::left());
    clicks.click (*panel, knobCentre, MouseClicks::left());
    EXPECT_DOUBLE_EQ (knob ("size").getValue(), (double) sizeDefault) << "the double-click did not reach the knob";
    EXPECT_EQ (countValues(), 0) << "the knob sent the host the value it already had";
    EXPECT_EQ (parameterValue (*processor, "size"), sizeDefault);

    // Bypass is likewise turned on by the host while the button still shows off.
    setParameterOnAnotherThread (*processor, "bypass", 1.0f);
    ASSERT_FALSE (processor->bypassButton->getToggleState()) << "the button was expected to show the host's change only later";
    record.events.clear();

    // The click turns the button on, matching the parameter, so the host must receive neither
    // gesture nor value.
    clicks.click (*panel, PluginEditor::bypassButtonBounds.getCentre().toFloat(), MouseClicks::left());
    EXPECT_TRUE (processor->bypassButton->getToggleState()) << "the click did not reach the button";
    EXPECT_TRUE (record.events.empty()) << "the click sent the host " << record.events.size() << " events";

    // Once the deferred change arrives, the button and the parameter still both read on.
    deliverDeferredChanges();
    EXPECT_EQ (parameterValue (*processor, "bypass"), 1.0f);
    EXPECT_TRUE (processor->bypassButton->getToggleState());

    processor->removeListener (&record);
    panel->removeFromDesktop();
}
