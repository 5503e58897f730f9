/*
 * Builds a fixed-size, self-owning about window, places it at a screen point and registers it with
 * AboutWindowTracker for as long as it exists. Closing the window deletes it, and the destructor
 * unregisters it.
 */
#include "AboutUs.h"

#include "AboutUsContent.h"
#include "AboutWindowTracker.h"

AboutUs::AboutUs (const juce::String& title, juce::Colour backgroundColour, const juce::String& version)
    : juce::DocumentWindow (title, backgroundColour, juce::DocumentWindow::allButtons, true)
{
    // False keeps the window at its own size instead of resizing it to fit the content.
    setContentOwned (new AboutUsContent (version), false);
    setSize (windowSize, windowSize);
    AboutWindowTracker::windowOpened (this);
}

AboutUs::~AboutUs()
{
    AboutWindowTracker::windowClosed (this);
}

void AboutUs::closeButtonPressed()
{
    // The destructor unregisters the window, and the caller must not touch the pointer after this
    // call.
    delete this;
}

AboutUs* AboutUs::open (const juce::String& version, juce::Point<float> mousePosition)
{
    auto* window = new AboutUs ("About", juce::Colour (0xffffffff), version);

    const juce::Point<int> corner ((int) mousePosition.x, (int) mousePosition.y);
    // Placing a 300×300 box against a zero-size target with xLeft, yTop and doNotResize puts its
    // top-left at the corner; a mouse at (120.7, 40.2) gives bounds (120, 40, 300, 300).
    const auto placed = juce::RectanglePlacement (juce::RectanglePlacement::xLeft
                                                  | juce::RectanglePlacement::yTop
                                                  | juce::RectanglePlacement::doNotResize)
                            .appliedTo (juce::Rectangle<int> (0, 0, windowSize, windowSize),
                                        juce::Rectangle<int> (corner.x, corner.y, 0, 0));
    window->setBounds (placed);
    window->setResizable (false, false);
    window->setUsingNativeTitleBar (true);
    window->setVisible (true);
    window->toFront (true);
    window->setAlwaysOnTop (true);
    return window;
}
