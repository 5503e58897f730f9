/*
 * Holds the shared settings record and writes its GUI part out whenever one of the setters runs,
 * as five "Name = value;" lines handed to TextFileStore under the name GuiSettings. Each setter
 * changes one field but all five lines are always written, so fields assigned directly, such as
 * fps or monoMode, reach the file only with the next setter call.
 */
#include "GlobalData.h"

#include "TextConversions.h"
#include "TextFileStore.h"

#include <limits>
#include <sstream>

namespace
{
    // Truncates toward zero; values beyond the int range give the nearest
    // int limit and NaN gives 0, where a plain cast would be undefined.
    int truncateToInt (float value)
    {
        // Only NaN compares unequal to itself.
        if (value != value)
            return 0;

        // 2147483648 is 2^31 and exactly representable as a float. Example: 3e9f gives 2147483647,
        // and -2.5f gives -2.
        if (value >= 2147483648.0f)
            return std::numeric_limits<int>::max();

        if (value < -2147483648.0f)
            return std::numeric_limits<int>::min();

        return static_cast<int> (value);
    }
}

GlobalData::GlobalData (Settings* settingsToUse)
    : settings (settingsToUse)
{
}

void GlobalData::setGuiSize (float newSize)
{
    guiSize = newSize;
    saveGuiSettings();
}

void GlobalData::setKnobResolution (float newResolution)
{
    knobResolution = newResolution;
    saveGuiSettings();
}

void GlobalData::setZeroPreset (bool shouldUseZeroPreset)
{
    zeroPreset = shouldUseZeroPreset;
    saveGuiSettings();
}

void GlobalData::saveGuiSettings()
{
    std::stringstream text;
    // Booleans are written as 1 and 0, and knobResolution is written truncated to a whole number,
    // so 12.9 is written as 12.
    text << "Size = " << floatToStdString (guiSize) << ";\n"
         << "Knob Resolution = " << intToStdString (truncateToInt (knobResolution)) << ";\n"
         << "FPS = " << intToStdString (fps) << ";\n"
         << "ZeroPreset = " << (zeroPreset ? "1" : "0") << ";\n"
         << "MonoMode = " << (monoMode ? "1" : "0") << ";\n";

    TextFileStore store (this, settings);
    store.writeTextFile ("GuiSettings", text);
}
