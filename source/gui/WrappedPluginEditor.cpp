#include "WrappedPluginEditor.h"

#include "PluginProcessor.h"

#include <cmath>

namespace
{
    constexpr const char* scaleFactorKey = "scaleFactor";
}

WrappedPluginEditor::WrappedPluginEditor (PluginProcessor& processor, GlobalData* globalData, Settings* settings,
                                          RoundMeter* roundMeter,
                                          juce::Label* inputLabel, juce::Label* densityLabel, juce::Label* preDelayLabel,
                                          juce::Label* sizeLabel, juce::Label* decayLabel, juce::Label* mixLabel,
                                          juce::Label* outputLabel, juce::DrawableButton* bypassButton)
    : juce::AudioProcessorEditor (processor),
      pluginEditor (processor, globalData, settings, roundMeter, inputLabel, densityLabel, preDelayLabel,
                    sizeLabel, decayLabel, mixLabel, outputLabel, bypassButton),
      presetPanel (*processor.presetManager)
{
    addAndMakeVisible (presetPanel);
    addAndMakeVisible (pluginEditor);

    applicationProperties.setStorageParameters (windowScaleFileOptions());

    // The limits are the sizes of the smallest and the largest factor a
    // stored file may hold: the window cannot be dragged to a size whose
    // factor the next opening would refuse.
    if (auto* constrainer = getConstrainer())
    {
        constrainer->setFixedAspectRatio (static_cast<double> (designWidth) / static_cast<double> (designHeight));
        constrainer->setSizeLimits (widthForFactor (minimumScaleFactor), heightForFactor (minimumScaleFactor),
                                    widthForFactor (maximumScaleFactor), heightForFactor (maximumScaleFactor));
    }

    double factor = 1.0;

    if (auto* file = getScaleFactorFile())
        factor = file->getDoubleValue (scaleFactorKey, 1.0);

    // A damaged or hand-edited file must not open a window of no size or of
    // an enormous one.
    if (! std::isfinite (factor) || factor < minimumScaleFactor || factor > maximumScaleFactor)
        factor = 1.0;

    setResizable (true, true);

    setSize (widthForFactor (factor), heightForFactor (factor));
}

// The factor was stored as width / 800 in single precision: the width is
// rounded back, not truncated, or a window would open a pixel narrower than it
// closed, and shrink a little more with every opening.
int WrappedPluginEditor::widthForFactor (double factor)
{
    return juce::roundToInt (designWidth * factor);
}

int WrappedPluginEditor::heightForFactor (double factor)
{
    return static_cast<int> (designHeight * factor);
}

WrappedPluginEditor::~WrappedPluginEditor() = default;

juce::PropertiesFile::Options WrappedPluginEditor::windowScaleFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Kestrova";
    options.filenameSuffix = "settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

CheckedPropertiesFile* WrappedPluginEditor::getScaleFactorFile()
{
    return applicationProperties.getCommonSettings (true);
}

void WrappedPluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void WrappedPluginEditor::resized()
{
    // A host may still set any size, the constrainer notwithstanding: the
    // factor stays within the accepted range, so a width of 0 neither makes
    // the panels' transform singular nor stores a factor the next opening
    // would refuse.
    const float factor = juce::jlimit (static_cast<float> (minimumScaleFactor), static_cast<float> (maximumScaleFactor),
                                       static_cast<float> (getWidth()) * 0.00125f);

    if (auto* file = getScaleFactorFile())
        file->setValue (scaleFactorKey, static_cast<double> (factor));

    const auto scale = juce::AffineTransform::scale (factor);

    presetPanel.setTransform (scale);
    presetPanel.setBounds (0, 0, designWidth, presetBarHeight);

    pluginEditor.setTransform (scale);
    pluginEditor.setBounds (0, presetBarHeight, designWidth, PluginEditor::panelHeight);
}
