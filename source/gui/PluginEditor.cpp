#include "PluginEditor.h"

#include "ButtonParameterBinding.h"
#include "CustomFont.h"
#include "KestrovaResources.h"
#include "PluginMouseListener.h"
#include "PluginProcessor.h"
#include "RoundMeter.h"
#include "SliderParameterBinding.h"
#include "UpdateChecker.h"

const std::array<PluginEditor::KnobPlace, PluginEditor::numKnobs> PluginEditor::knobPlaces { {
    { "input",     { 86, 104, 40, 40 } },
    { "pre-delay", { 184, 104, 40, 40 } },
    { "size",      { 380, 104, 40, 40 } },
    { "density",   { 257, 39, 40, 40 } },
    { "decay",     { 504, 39, 40, 40 } },
    { "mix",       { 576, 104, 40, 40 } },
    { "output",    { 674, 104, 40, 40 } },
} };

const std::array<juce::Rectangle<int>, PluginEditor::numLabels> PluginEditor::labelBounds { {
    { 131, 115, 50, 22 }, // input
    { 202, 50, 53, 22 },  // density
    { 239, 121, 29, 12 }, // pre-delay
    { 439, 121, 24, 11 }, // size
    { 559, 56, 29, 9 },   // decay
    { 530, 121, 35, 10 }, // mix
    { 626, 121, 35, 10 }, // output
} };

const juce::Rectangle<int> PluginEditor::bypassButtonBounds { 271, 101, 60, 60 };
const juce::Rectangle<int> PluginEditor::meterBounds { 386, 45, 28, 28 };
const juce::BorderSize<int> PluginEditor::labelBorder { 0, 1, 0, 1 };

namespace
{
    // The knobs are laid out in this order of their declaration indices.
    constexpr std::array<int, PluginEditor::numKnobs> knobLayoutOrder { 0, 6, 5, 1, 4, 3, 2 };
}

PluginEditor::PluginEditor (PluginProcessor& processorToUse, GlobalData* globalDataToUse, Settings* settingsToUse,
                            RoundMeter* roundMeterToShow,
                            juce::Label* inputLabel, juce::Label* densityLabel, juce::Label* preDelayLabel,
                            juce::Label* sizeLabel, juce::Label* decayLabel, juce::Label* mixLabel,
                            juce::Label* outputLabel, juce::DrawableButton* bypassButtonToShow)
    : processor (processorToUse),
      globalData (globalDataToUse),
      settings (settingsToUse),
      roundMeter (roundMeterToShow),
      bypassButton (bypassButtonToShow)
{
    // The children that have no look-and-feel of their own take the panel's.
    setLookAndFeel (&customFontLookAndFeel);

    // The daily update check asks the server before any child exists; an
    // offer is put to the user in a box of its own, answered later.
    updateChecker = std::make_unique<UpdateChecker> (globalData, settings);
    updateChecker->checkForUpdate();

    valueLabels = { inputLabel, densityLabel, preDelayLabel, sizeLabel, decayLabel, mixLabel, outputLabel };

    // Decoded afresh for every panel. An image that failed to decode has no
    // width: it gives no frames rather than a division by zero.
    knobStrip = juce::ImageFileFormat::loadFrom (KestrovaResources::knob_strip_png,
                                                 static_cast<size_t> (KestrovaResources::knob_strip_pngSize));
    knobLookAndFeel = new LookAndFeelSlider();
    knobLookAndFeel->setFilmStrip (knobStrip, knobStrip.getWidth() > 0 ? knobStrip.getHeight() / knobStrip.getWidth() : 0);

    // The right-click menu hears the mouse of the panel and of every child.
    mouseListener = std::make_unique<PluginMouseListener> (settings, [this] { updateChecker->searchForUpdateNow(); });
    addMouseListener (mouseListener.get(), true);

    for (size_t i = 0; i < knobSliders.size(); ++i)
    {
        auto& slider = knobSliders[i];
        slider = std::make_unique<juce::Slider>();
        addAndMakeVisible (*slider);
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider->setLookAndFeel (knobLookAndFeel);

        knobAttachments[i] = std::make_unique<SliderParameterBinding> (
            *processor.valueTreeState.getParameter (knobPlaces[i].parameterId), *slider,
            processor.knownMessageThread, processor.valueTreeState.undoManager);
    }

    for (auto* label : valueLabels)
    {
        addAndMakeVisible (label);
        label->setFont (getCustomFont().withHeight (labelFontHeight));
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false);

        // The narrowest boxes hold a text such as "201m" only without the
        // framework's default side insets of 5.
        label->setBorderSize (labelBorder);
    }

    bypassAttachment = std::make_unique<ButtonParameterBinding> (*processor.bypassParameter, *bypassButton,
                                                                 processor.knownMessageThread,
                                                                 processor.valueTreeState.undoManager);
    addAndMakeVisible (bypassButton);

    addAndMakeVisible (roundMeter);
    roundMeter->setLevels (0.0f, 0.0f);

    background = createBackground();

    setSize (panelWidth, panelHeight);
    showMainView();
}

PluginEditor::~PluginEditor()
{
    setLookAndFeel (nullptr);
    removeMouseListener (mouseListener.get());

    // Attachments before the widgets they bind, widgets before the
    // look-and-feel that draws them.
    for (auto& attachment : knobAttachments)
        attachment.reset();

    for (auto& slider : knobSliders)
        slider.reset();

    delete knobLookAndFeel;
    knobLookAndFeel = nullptr;

    // The members follow in reverse order of declaration; the component base
    // then lets go of the processor's labels, bypass button and meter.
}

std::unique_ptr<juce::Drawable> PluginEditor::createBackground()
{
    return juce::Drawable::createFromImageData (KestrovaResources::background_png,
                                                static_cast<size_t> (KestrovaResources::background_pngSize));
}

void PluginEditor::showMainView()
{
    const auto show = [] (juce::Component& component)
    {
        component.setEnabled (true);
        component.setVisible (true);
    };

    show (*roundMeter);

    for (auto& slider : knobSliders)
        show (*slider);

    show (*bypassButton);

    for (auto* label : valueLabels)
        show (*label);

    resized();
    repaint();
}

void PluginEditor::paint (juce::Graphics& g)
{
    if (background == nullptr)
        background = createBackground();

    // The picture may be drawn at a higher resolution than the panel; it is
    // stretched into the panel's design size.
    if (background != nullptr)
        background->drawWithin (g, juce::Rectangle<float> (0.0f, 0.0f, (float) panelWidth, (float) panelHeight),
                                juce::RectanglePlacement::stretchToFit, 1.0f);
}

void PluginEditor::resized()
{
    // The panel keeps its design size whatever its parent asks; a changed size
    // runs this layout again from the start.
    setSize (panelWidth, panelHeight);

    bypassButton->setBounds (bypassButtonBounds);

    for (const auto index : knobLayoutOrder)
        knobSliders[(size_t) index]->setBounds (knobPlaces[(size_t) index].bounds);

    for (auto* label : valueLabels)
        label->setFont (getCustomFont().withHeight (labelFontHeight));

    for (size_t i = 0; i < valueLabels.size(); ++i)
        valueLabels[i]->setBounds (labelBounds[i]);

    roundMeter->setBounds (meterBounds);
}
