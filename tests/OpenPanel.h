#pragma once

#include <memory>

#include "PluginEditor.h"
#include "PluginProcessor.h"

// A main panel on the processor's own components, as the editor wrapper makes it.
inline std::unique_ptr<PluginEditor> openPanel (PluginProcessor& p)
{
    return std::make_unique<PluginEditor> (p, p.globalData.get(), p.settings.get(), p.roundMeter.get(),
                                           p.inputLabel.get(), p.densityLabel.get(), p.preDelayLabel.get(),
                                           p.sizeLabel.get(), p.decayLabel.get(), p.mixLabel.get(),
                                           p.outputLabel.get(), p.bypassButton.get());
}
