#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// The component a CLAP host's window embeds: it holds the processor's editor as
// its only child and follows the editor's size, host scale included. Sizes
// given to and taken from the host are in the host's pixels.
class ClapEditorHolder : public juce::Component
{
public:
    explicit ClapEditorHolder (std::unique_ptr<juce::AudioProcessorEditor> editorToHold);
    ~ClapEditorHolder() override;

    juce::AudioProcessorEditor& getEditor() const noexcept { return *editor; }

    void setHostScale (float scale);

    // The editor's size in the host's pixels.
    juce::Rectangle<int> getHostSize() const;

    // The nearest size the editor accepts to the one asked for, in the host's pixels.
    juce::Rectangle<int> adjustHostSize (int width, int height) const;

    // Resizes the editor to a host-pixel size; no resize request goes back.
    void setHostSize (int width, int height);

    // Called when the editor changes its own size, with the new host-pixel size.
    std::function<void (int, int)> onEditorResized;

    void paint (juce::Graphics& g) override;

private:
    void childBoundsChanged (juce::Component* child) override;
    void followEditor();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    float hostScale = 1.0f;
    bool resizingForHost = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapEditorHolder)
};
