#include "GlobalData.h"

GlobalData::GlobalData (Settings* settingsToUse)
    : settings (settingsToUse)
{
}
