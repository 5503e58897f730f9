#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Settings;

// The main panel's right-click menu: "Search for Update", "About" and
// "Website". The panel adds the listener to itself for all nested children,
// so a right click anywhere on it opens the menu.
class PluginMouseListener : public juce::MouseListener
{
public:
    enum MenuResult
    {
        searchForUpdateResult = 6,
        aboutResult = 7,
        websiteResult = 8
    };

    // Receives the menu's choice. It reaches its listener only while that
    // listener exists: a menu left open after the panel closed does nothing.
    struct PopupMenuResult
    {
        juce::WeakReference<PluginMouseListener> owner;

        void operator() (int result) const;
    };

    PluginMouseListener (Settings* settingsToUse, std::function<void()> searchForUpdateToUse = {});
    ~PluginMouseListener() override;

    void mouseDown (const juce::MouseEvent& event) override;

    // Opens a new about window at the mouse position.
    void showAboutWindow();

    static juce::PopupMenu createMenu();

    // The mouse buttons held right now, read from the system; tests replace it.
    static std::function<juce::ModifierKeys()>& realtimeModifiers();

    Settings* settings;
    std::function<void()> searchForUpdate;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginMouseListener)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginMouseListener)
};
