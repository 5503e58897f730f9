#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "PluginEditor.h"
#include "PresetPanel.h"
#include "WindowScaleProperties.h"

// The editor window: the preset bar (800 x 32) above the main panel
// (800 x 178), both scaled by one factor taken from the window's width, so the
// window resizes freely at the fixed aspect ratio 800 / 210. The factor last
// used is kept in the window-scale properties file under "scaleFactor". The
// window's size is limited to the sizes of the accepted factors.
class WrappedPluginEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 800;
    static constexpr int designHeight = 210;
    static constexpr int presetBarHeight = 32;

    // A stored factor outside these bounds (or not a number) is damaged: the
    // window then opens at factor 1.
    static constexpr double minimumScaleFactor = 0.25;
    static constexpr double maximumScaleFactor = 8.0;

    // The window's size at a factor: 800 x f wide (rounded), 210 x f high
    // (truncated).
    static int widthForFactor (double factor);
    static int heightForFactor (double factor);

    // The arguments are the processor's own members, passed on to the main
    // panel; the labels in the processor's member order.
    WrappedPluginEditor (PluginProcessor& processor, GlobalData* globalData, Settings* settings,
                         RoundMeter* roundMeter,
                         juce::Label* inputLabel, juce::Label* densityLabel, juce::Label* preDelayLabel,
                         juce::Label* sizeLabel, juce::Label* decayLabel, juce::Label* mixLabel,
                         juce::Label* outputLabel, juce::DrawableButton* bypassButton);
    ~WrappedPluginEditor() override;

    void resized() override;

    // Plug-in wrappers mark the editor opaque, so it must paint its whole
    // area: the panels cover it, up to a rounding sliver at the edges.
    void paint (juce::Graphics& g) override;

    // The options of the window-scale properties file.
    static juce::PropertiesFile::Options windowScaleFileOptions();

    // The file that holds the factor: the common one when it can be written,
    // else the user's; null when there is none.
    CheckedPropertiesFile* getScaleFactorFile();

    PluginEditor pluginEditor;
    Gui::PresetPanel presetPanel;
    WindowScaleProperties applicationProperties;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WrappedPluginEditor)
};
