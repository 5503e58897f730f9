#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class GlobalData;

// Round level display: output level as orange rings growing outwards from a
// central circle, input level as teal rings shrinking inwards. The audio
// thread writes the four level values; paint reads them on the message thread.
class RoundMeter : public juce::Component,
                   public juce::Timer
{
public:
    explicit RoundMeter (GlobalData* globalDataToUse);
    ~RoundMeter() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void setLevels (float input, float output);

    std::atomic<float> inputLevel { 0.0f };
    std::atomic<float> outputLevel { 0.0f };
    std::atomic<float> previousInputLevel { 0.0f };
    std::atomic<float> previousOutputLevel { 0.0f };

    float quarterWidth = 0.0f;
    float halfWidth = 0.0f;
    float ringScale = 2.55f;

    GlobalData* globalData;

    static constexpr int repaintIntervalMs = 60;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundMeter)
};
