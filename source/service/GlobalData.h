#pragma once

#include <juce_core/juce_core.h>

class Settings;

// The mutable state shared by the processor's services and the editor. Only
// the message thread touches it, so it has no lock.
class GlobalData
{
public:
    explicit GlobalData (Settings* settingsToUse);

    // Each setter stores its value and rewrites "GuiSettings.txt" from the
    // record as it then stands.
    void setGuiSize (float newSize);
    void setKnobResolution (float newResolution);
    void setZeroPreset (bool shouldUseZeroPreset);

    Settings* settings;

    float guiSize = 0.1f;
    float knobResolution = 0.001f;
    int fps = 30;
    bool zeroPreset = true;
    bool monoMode = false;

    bool useFirstSubfolder = false;
    int subfolderNumber = 0;

    juce::String installationId;

private:
    void saveGuiSettings();
};
