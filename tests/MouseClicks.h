#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "MessageLoop.h"
#include "PluginMouseListener.h"

// Clicks a component that sits on the desktop through its window, the way the
// windowing system delivers a click, and answers the right-click menu's
// question about the buttons held with the button clicked.
class MouseClicks
{
public:
    MouseClicks()
        : savedModifiers (PluginMouseListener::realtimeModifiers())
    {
        PluginMouseListener::realtimeModifiers() = [this] { return buttonsHeld; };
    }

    ~MouseClicks()
    {
        PluginMouseListener::realtimeModifiers() = savedModifiers;
    }

    // A quick click is over before its event is handled: the button is no
    // longer held when the listener asks.
    void click (juce::Component& onDesktop, juce::Point<float> position, juce::ModifierKeys button, bool quick = false)
    {
        auto* peer = onDesktop.getPeer();
        if (peer == nullptr)
            return;

        const auto time = juce::Time::currentTimeMillis();
        buttonsHeld = quick ? juce::ModifierKeys() : button;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, button,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        buttonsHeld = {};
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 10);
    }

    // Presses the left button at a point, drags straight up by the given
    // distance in a few steps and lets go there.
    static void dragUp (juce::Component& onDesktop, juce::Point<float> from, float distance)
    {
        auto* peer = onDesktop.getPeer();
        if (peer == nullptr)
            return;

        auto time = juce::Time::currentTimeMillis();
        const auto mouse = [&] (juce::Point<float> position, juce::ModifierKeys buttons)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time += 20);
        };

        mouse (from, left());
        for (const float part : { 0.1f, 0.3f, 0.6f, 1.0f })
            mouse (from.translated (0.0f, -distance * part), left());
        mouse (from.translated (0.0f, -distance), {});
    }

    static juce::ModifierKeys left()  { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys right() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }

    // Whether a menu is showing; closes it as Escape would.
    static bool dismissMenu()
    {
        const bool showing = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoopFor (50);
        return showing;
    }

private:
    juce::ModifierKeys buttonsHeld;
    std::function<juce::ModifierKeys()> savedModifiers;
};
