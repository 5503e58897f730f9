/*
 * Opens a popup menu on right-button presses and acts on the choice through a weak reference, so a
 * menu answered after its listener has gone does nothing. The menu's ids lead to the update-search
 * callback the panel supplies, to an about window at the mouse, and to the product page in the
 * browser. The reader of the held mouse buttons is a static, replaceable function object.
 */
#include "PluginMouseListener.h"

#include "AboutUs.h"
#include "MakerAddresses.h"
#include "Settings.h"
#include "WebBrowser.h"

void PluginMouseListener::PopupMenuResult::operator() (int result) const
{
    auto* listener = owner.get();
    if (listener == nullptr)
        return;

    switch (result)
    {
        case searchForUpdateResult:
            // The callback is empty when none was passed to the constructor; the choice then does
            // nothing.
            if (listener->searchForUpdate)
                listener->searchForUpdate();
            break;

        case aboutResult:
            listener->showAboutWindow();
            break;

        case websiteResult:
            WebBrowser::open (juce::URL (MakerAddresses::productPage()));
            break;

        // Zero, which the menu gives when it is dismissed without a choice, and any unknown id end
        // here.
        default:
            break;
    }
}

PluginMouseListener::PluginMouseListener (Settings* settingsToUse, std::function<void()> searchForUpdateToUse)
    : settings (settingsToUse),
      searchForUpdate (std::move (searchForUpdateToUse))
{
}

PluginMouseListener::~PluginMouseListener() = default;

void PluginMouseListener::mouseDown (const juce::MouseEvent& event)
{
    // The button held right now, or the one that made this event: a quick
    // click can be over before its event is handled.
    const auto& readModifiers = realtimeModifiers();
    // An empty reader counts as no button held, which leaves only the event's own modifiers.
    const bool rightButtonHeld = readModifiers && readModifiers().isRightButtonDown();

    if (! rightButtonHeld && ! event.mods.isRightButtonDown())
        return;

    createMenu().showMenuAsync (juce::PopupMenu::Options(),
                                juce::ModalCallbackFunction::create (PopupMenuResult { this }));
}

void PluginMouseListener::showAboutWindow()
{
    // Without settings the window opens with an empty version text.
    const auto version = settings != nullptr ? juce::String::fromUTF8 (settings->version.c_str())
                                             : juce::String();

    AboutUs::open (version, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());
}

juce::PopupMenu PluginMouseListener::createMenu()
{
    juce::PopupMenu menu;
    menu.addItem (searchForUpdateResult, "Search for Update");
    menu.addSeparator();
    menu.addItem (aboutResult, "About");
    menu.addSeparator();
    menu.addItem (websiteResult, "Website");
    return menu;
}

std::function<juce::ModifierKeys()>& PluginMouseListener::realtimeModifiers()
{
    static std::function<juce::ModifierKeys()> read = [] { return juce::ModifierKeys::getCurrentModifiersRealtime(); };
    return read;
}
