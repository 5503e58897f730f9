/*
 * Fills the about window with a logo decoded from embedded bytes, a version line, a link button
 * showing the home page's domain, and a Close button. The Close button closes the window by
 * calling the enclosing DocumentWindow's closeButtonPressed rather than deleting anything itself.
 */
#include "AboutUsContent.h"

#include "BrowserLinkButton.h"
#include "KestrovaResources.h"
#include "MakerAddresses.h"

AboutUsContent::AboutUsContent (const juce::String& version)
    : versionText ("Version: " + version)
{
    closeButton = std::make_unique<juce::TextButton> ("new button");
    closeButton->setButtonText (juce::translate ("Close"));
    closeButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    closeButton->addListener (this);
    addAndMakeVisible (closeButton.get());

    const juce::URL homePage (MakerAddresses::homePage());
    // The link shows only the domain part of the home page address, passed through translate.
    const auto hostText = juce::translate (homePage.getDomain());
    linkButton = std::make_unique<BrowserLinkButton> (hostText, homePage);
    linkButton->setTooltip (hostText);
    linkButton->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xffffffff));
    addAndMakeVisible (linkButton.get());

    // If the embedded bytes do not decode, logo stays invalid and paint just skips drawing it.
    logo = juce::ImageFileFormat::loadFrom (KestrovaResources::about_logo_png,
                                            static_cast<size_t> (KestrovaResources::about_logo_pngSize));
}

AboutUsContent::~AboutUsContent()
{
    // Removes the listener before the button is destroyed along with the members.
    closeButton->removeListener (this);
}

void AboutUsContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (0xffffffff));

    if (logo.isValid())
    {
        const auto area = logoArea();
        // Stretches the whole source image into logoArea, whatever the two aspect ratios.
        g.drawImage (logo, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                     0, 0, logo.getWidth(), logo.getHeight());
    }

    g.setFont (juce::Font (13.0f, juce::Font::plain));
    g.drawText (versionText, versionTextArea(), juce::Justification::centred, true);
}

void AboutUsContent::resized()
{
    // Fixed coordinates that assume the 300-pixel window; the button spans x from 112 to 190.
    closeButton->setBounds (112, 240, 78, 24);
    linkButton->setBounds (75, 137, 150, 20);
}

void AboutUsContent::buttonClicked (juce::Button* button)
{
    if (button != closeButton.get())
        return;

    // For an AboutUs window this deletes the window and this component with it, so nothing may run
    // here after the call.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->closeButtonPressed();
}
