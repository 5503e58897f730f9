#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A hyperlink button whose click opens its address through WebBrowser, like
// every other page the program opens.
class BrowserLinkButton : public juce::HyperlinkButton
{
public:
    using juce::HyperlinkButton::HyperlinkButton;

protected:
    void clicked() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserLinkButton)
};
