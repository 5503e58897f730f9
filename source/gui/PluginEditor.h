#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

#include "ButtonParameterBinding.h"
#include "CustomFontLookAndFeel.h"
#include "LookAndFeelSlider.h"
#include "SliderParameterBinding.h"

class PluginMouseListener;
class PluginProcessor;
class GlobalData;
class Settings;
class RoundMeter;
class UpdateChecker;

// The 800 x 178 main panel: the background picture, seven knobs drawn from
// one image strip and bound to their parameters, and the processor's value
// labels, bypass button and round meter. Those last three belong to the
// processor: the panel shows and lays them out but never deletes them, and
// they leave the panel, alive and with their texts and states, when it goes.
class PluginEditor : public juce::Component
{
public:
    static constexpr int numKnobs = 7;
    static constexpr int numLabels = 7;
    static constexpr int panelWidth = 800;
    static constexpr int panelHeight = 178;

    // The labels come in the processor's member order: input, density,
    // pre-delay, size, decay, mix, output. No pointer may be null.
    PluginEditor (PluginProcessor& processorToUse, GlobalData* globalDataToUse, Settings* settingsToUse,
                  RoundMeter* roundMeterToShow,
                  juce::Label* inputLabel, juce::Label* densityLabel, juce::Label* preDelayLabel,
                  juce::Label* sizeLabel, juce::Label* decayLabel, juce::Label* mixLabel,
                  juce::Label* outputLabel, juce::DrawableButton* bypassButtonToShow);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Enables and shows every child, lays them out and repaints the panel.
    void showMainView();

    // Knobs in declaration order: input, pre-delay, size, density, decay, mix, output.
    struct KnobPlace
    {
        const char* parameterId;
        juce::Rectangle<int> bounds;
    };

    static const std::array<KnobPlace, numKnobs> knobPlaces;
    static const std::array<juce::Rectangle<int>, numLabels> labelBounds; // in label argument order
    static const juce::Rectangle<int> bypassButtonBounds;
    static const juce::Rectangle<int> meterBounds;
    static const juce::BorderSize<int> labelBorder;
    static constexpr float labelFontHeight = 8.45f;

    // Members in declaration order; see the destructor for the release order.
    PluginProcessor& processor;
    GlobalData* globalData;
    Settings* settings;
    RoundMeter* roundMeter;

    // Owned; deleted explicitly, after the knobs that it draws.
    LookAndFeelSlider* knobLookAndFeel = nullptr;

    std::array<std::unique_ptr<juce::Slider>, numKnobs> knobSliders;
    // The knobs and the bypass button follow their parameters; nothing that
    // changes a parameter on another thread posts a message for them.
    std::array<std::unique_ptr<SliderParameterBinding>, numKnobs> knobAttachments;
    std::unique_ptr<ButtonParameterBinding> bypassAttachment;
    std::unique_ptr<PluginMouseListener> mouseListener;

    std::array<juce::Label*, numLabels> valueLabels {};
    juce::DrawableButton* bypassButton;

    // Made and run once by the constructor, kept until the panel goes.
    std::unique_ptr<UpdateChecker> updateChecker;

    std::unique_ptr<juce::Drawable> background;
    juce::Image knobStrip;
    CustomFontLookAndFeel customFontLookAndFeel;

private:
    static std::unique_ptr<juce::Drawable> createBackground();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
