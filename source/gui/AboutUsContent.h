#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The inside of the about window: the maker's logo, the version, a link to
// the maker's home page and a Close button.
class AboutUsContent : public juce::Component,
                       public juce::Button::Listener
{
public:
    explicit AboutUsContent (const juce::String& version);
    ~AboutUsContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<juce::HyperlinkButton> linkButton;
    juce::String versionText;
    juce::Image logo;

    static constexpr juce::uint32 backgroundColour = 0xff30514c;
    static juce::Rectangle<int> logoArea()          { return { 50, 30, 200, 36 }; }
    static juce::Rectangle<float> versionTextArea() { return { 0.0f, 100.0f, 300.0f, 24.0f }; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutUsContent)
};
