/*
 * Tests for the plug-in's right-click menu and its About window: the menu's entries and ids, what
 * each choice does, that a choice arriving after its listener has gone does nothing, which clicks
 * open the menu, the window's fixed layout, placement and painting, closing, and closing when the
 * last PluginProcessor goes. The fixture swaps WebBrowser's opener for a recorder, so no browser
 * starts and the opened addresses can be compared, and closes every About window afterwards so
 * each test starts from none. Window counts are checked both through AboutWindowTracker and by
 * scanning the desktop, so the two must agree.
 */
#include <gtest/gtest.h>

#include "AboutUs.h"
#include "AboutUsContent.h"
#include "AboutWindowTracker.h"
#include "MouseClicks.h"
#include "PluginMouseListener.h"
#include "PluginProcessor.h"
#include "Settings.h"
#include "TestHelpers.h"
#include "WebBrowser.h"

namespace
{
    // Counts AboutUs windows actually on the desktop, independently of the tracker's own count.
    int aboutWindowsOnDesktop()
    {
        int count = 0;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<AboutUs*> (desktop.getComponent (i)) != nullptr)
                ++count;

        return count;
    }

    // Null when the window holds anything but an AboutUsContent; callers assert or dereference at
    // once.
    AboutUsContent* contentOf (AboutUs& window)
    {
        return dynamic_cast<AboutUsContent*> (window.getContentComponent());
    }
}

// The browser is replaced by a recorder; every window a test opens is closed.
class AboutBoxAndMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorder captures this, so it must not outlive the fixture; TearDown puts the saved
        // opener back.
        savedOpener = WebBrowser::opener();
        WebBrowser::opener() = [this] (const juce::URL& address) { opened.push_back (address.toString (true).toStdString()); };
    }

    void TearDown() override
    {
        // Windows left open would change the counts of the next test.
        AboutWindowTracker::closeAll();
        WebBrowser::opener() = savedOpener;
    }

    Settings settings;
    std::vector<std::string> opened;

private:
    WebBrowser::Opener savedOpener;
};

TEST_F (AboutBoxAndMenu, MenuOffersTheThreeEntriesWithTheirIdsBetweenSeparators)
{
    const auto menu = PluginMouseListener::createMenu();
    std::vector<std::string> entries;

    // Separators are recorded as "-" so their positions between the entries are compared too.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            entries.push_back ("-");
        else
        {
            entries.push_back (std::to_string (item.itemID) + " " + item.text.toStdString());
            EXPECT_TRUE (item.isEnabled);
            EXPECT_FALSE (item.isTicked);
        }
    }

    EXPECT_EQ (entries, (std::vector<std::string> { "6 Search for Update", "-", "7 About", "-", "8 Website" }));
}

TEST_F (AboutBoxAndMenu, EachChoiceDoesItsOwnThingAndDismissingDoesNothing)
{
    int searches = 0;
    PluginMouseListener listener (&settings, [&] { ++searches; });
    const PluginMouseListener::PopupMenuResult result { &listener };

    // Choice 0 is a dismissed menu: no window and no page may follow.
    result (0);
    EXPECT_EQ (AboutWindowTracker::numOpenWindows(), 0);
    EXPECT_TRUE (opened.empty());

    // Choosing About twice gives two windows: an open one is not reused.
    result (7);
    result (7);
    EXPECT_EQ (AboutWindowTracker::numOpenWindows(), 2);
    EXPECT_EQ (aboutWindowsOnDesktop(), 2);

    result (8);
    EXPECT_EQ (opened, std::vector<std::string> { "https://www.orvandt.example/kestrova/" });

    // Search for Update only calls the listener's callback, once, and opens no window.
    result (6);
    EXPECT_EQ (searches, 1);
    EXPECT_EQ (AboutWindowTracker::numOpenWindows(), 2);
}

TEST_F (AboutBoxAndMenu, AChoiceMadeAfterThePanelClosedReachesNothing)
{
    int searches = 0;
    auto listener = std::make_unique<PluginMouseListener> (&settings, [&] { ++searches; });
    // The result keeps only the listener's address; once the listener is deleted, every choice
    // must reach nothing, as the zero counts below show.
    const PluginMouseListener::PopupMenuResult result { listener.get() };
    listener.reset();

    for (int choice : { 6, 7, 8 })
        result (choice);

    EXPECT_EQ (searches, 0);
    EXPECT_EQ (AboutWindowTracker::numOpenWindows(), 0);
    EXPECT_TRUE (opened.empty());
}

TEST_F (AboutBoxAndMenu, OnlyARightClickOnTheComponentOrAChildOpensTheMenu)
{
    juce::Component panel, child;
    // The child covers (50, 20) to (90, 60) in panel coordinates, so (60, 30) lands on the child
    // and (10, 10) on the background.
    panel.setBounds (100, 100, 200, 100);
    child.setBounds (50, 20, 40, 40);
    panel.addAndMakeVisible (child);

    PluginMouseListener listener (&settings);
    // Passing true lets the listener hear the child's clicks as well.
    panel.addMouseListener (&listener, true);
    panel.addToDesktop (0);
    panel.setVisible (true);

    MouseClicks mouse;
    mouse.click (panel, { 10.0f, 10.0f }, MouseClicks::left());
    // dismissMenu reports whether a menu was showing, and closes it.
    EXPECT_FALSE (MouseClicks::dismissMenu()) << "left click on the background";
    mouse.click (panel, { 60.0f, 30.0f }, MouseClicks::left());
    EXPECT_FALSE (MouseClicks::dismissMenu()) << "left click on the child";

    mouse.click (panel, { 10.0f, 10.0f }, MouseClicks::right());
    EXPECT_TRUE (MouseClicks::dismissMenu()) << "right click on the background";
    mouse.click (panel, { 60.0f, 30.0f }, MouseClicks::right());
    EXPECT_TRUE (MouseClicks::dismissMenu()) << "right click on the child";
    mouse.click (panel, { 60.0f, 30.0f }, MouseClicks::right(), true);
    EXPECT_TRUE (MouseClicks::dismissMenu()) << "quick right click, released before its event was handled";
    mouse.click (panel, { 60.0f, 30.0f }, MouseClicks::left(), true);
    EXPECT_FALSE (MouseClicks::dismissMenu()) << "quick left click";

    // Dismissing each menu must have opened no About window.
    EXPECT_EQ (AboutWindowTracker::numOpenWindows(), 0);
    panel.removeMouseListener (&listener);
}

TEST_F (AboutBoxAndMenu, AboutWindowShowsTheFixedLayoutAndVersion)
{
    // The mouse point (500, 400) becomes the window's top-left corner; the size is always 300 by
    // 300 here.
    auto* window = AboutUs::open ("1.2.5", { 500.0f, 400.0f });
    auto* content = contentOf (*window);
    ASSERT_NE (content, nullptr);

    EXPECT_EQ (window->getName(), "About");
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xffffffff));
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (500, 400, 300, 300));
    EXPECT_FALSE (window->isResizable());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isVisible());
    // Only the three button flags are compared, so other style flags do not matter.
    const int buttons = juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowHasMaximiseButton
                      | juce::ComponentPeer::windowHasCloseButton;
    EXPECT_EQ (window->getDesktopWindowStyleFlags() & buttons, buttons);

    EXPECT_EQ (content->versionText, "Version: 1.2.5");
    EXPECT_EQ (content->logo.getWidth(), 2000);
    EXPECT_EQ (content->logo.getHeight(), 282);

    const auto& close = *content->closeButton;
    EXPECT_EQ (close.getName(), "new button");
    EXPECT_EQ (close.getButtonText(), "Close");
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (112, 240, 78, 24));
    EXPECT_TRUE (close.isConnectedOnLeft() && close.isConnectedOnRight());
    EXPECT_EQ (close.getParentComponent(), content);

    auto& link = *content->linkButton;
    EXPECT_EQ (link.getBounds(), juce::Rectangle<int> (75, 137, 150, 20));
    EXPECT_EQ (link.getButtonText(), "www.orvandt.example");
    EXPECT_EQ (link.getTooltip(), "www.orvandt.example");
    EXPECT_EQ (link.getURL().toString (false), "https://www.orvandt.example");
    EXPECT_EQ (link.findColour (juce::HyperlinkButton::textColourId), juce::Colour (0xffffffff));
}

TEST_F (AboutBoxAndMenu, TheHomePageLinkOpensThroughTheProgramsOwnBrowserLaunch)
{
    AboutUsContent content ("1.2.5");
    content.linkButton->triggerClick();
    deliverPostedMessages();

    EXPECT_EQ (opened, std::vector<std::string> { "https://www.orvandt.example" });
}

// Fractions are dropped, not rounded: 12.9 gives 12 and 500.5 gives 500, not 501.
TEST_F (AboutBoxAndMenu, WindowCornerIsTheMousePositionTruncated)
{
    const std::pair<juce::Point<float>, juce::Point<int>> cases[] = {
        { { 500.0f, 400.0f }, { 500, 400 } },
        { { 500.5f, 400.5f }, { 500, 400 } },   // physical (1001, 801) at a global scale of 2
        { { 12.9f, 7.99f }, { 12, 7 } },
    };

    for (const auto& [mouse, corner] : cases)
    {
        auto* window = AboutUs::open ("1.2.5", mouse);
        EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (corner.x, corner.y, 300, 300));
    }
}

TEST_F (AboutBoxAndMenu, PaintingFillsTheBackgroundStretchesTheLogoAndCentresTheVersion)
{
    AboutUsContent content ("1.2.5");
    content.setSize (300, 300);
    // A solid red logo makes every pixel it covers exactly red, whatever the scaling.
    content.logo = juce::Image (juce::Image::ARGB, 2000, 282, true);
    content.logo.clear (content.logo.getBounds(), juce::Colours::red);

    juce::Image snapshot (juce::Image::ARGB, 300, 300, true);
    {
        juce::Graphics g (snapshot);
        content.paint (g);
    }

    const auto background = juce::Colour (0xff30514c);
    EXPECT_EQ (snapshot.getPixelAt (5, 5), background);
    EXPECT_EQ (snapshot.getPixelAt (295, 295), background);

    // Red fills x 50 to 249 and y 30 to 65, a 200 by 36 area: the 2000 by 282 logo is stretched
    // into it, since 2000/282 is about 7.1 while 200/36 is about 5.6. The points below lie one
    // pixel outside each edge.
    for (auto [x, y] : { std::pair { 50, 30 }, { 249, 30 }, { 50, 65 }, { 249, 65 }, { 150, 48 } })
        EXPECT_EQ (snapshot.getPixelAt (x, y), juce::Colours::red) << x << ", " << y;
    for (auto [x, y] : { std::pair { 49, 48 }, { 250, 48 }, { 150, 29 }, { 150, 66 } })
        EXPECT_EQ (snapshot.getPixelAt (x, y), background) << x << ", " << y;

    // The version text: light pixels only inside its rectangle, centred.
    int left = 300, right = -1, top = 300, bottom = -1;
    // The search starts below the logo; brightness above 0.6 separates the light text from the
    // dark background.
    for (int y = 67; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            if (snapshot.getPixelAt (x, y).getBrightness() > 0.6f)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    ASSERT_GE (right, 0) << "no text drawn";
    EXPECT_GE (top, 100);
    EXPECT_LT (bottom, 124);
    // A text centred on (150, 112) within 3 pixels, lying between rows 100 and 123.
    EXPECT_NEAR ((left + right) / 2.0, 150.0, 3.0);
    EXPECT_NEAR ((top + bottom) / 2.0, 112.0, 3.0);
}

TEST_F (AboutBoxAndMenu, CloseDeletesOnlyItsOwnWindow)
{
    juce::Component::SafePointer<AboutUs> first (AboutUs::open ("1.2.5", { 10.0f, 10.0f }));
    juce::Component::SafePointer<AboutUs> second (AboutUs::open ("1.2.5", { 40.0f, 40.0f }));

    // The check comes after posted messages are delivered, and only the clicked window may go.
    contentOf (*second)->closeButton->triggerClick();
    deliverPostedMessages();

    EXPECT_EQ (second, nullptr);
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isOnDesktop());
    EXPECT_EQ (aboutWindowsOnDesktop(), 1);

    // closeButtonPressed is checked without delivering messages: the window is already gone when
    // the call returns.
    first->closeButtonPressed();
    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (aboutWindowsOnDesktop(), 0);
}

TEST_F (AboutBoxAndMenu, AboutWindowsCloseWhenTheLastEffectInstanceGoes)
{
    auto first = std::make_unique<PluginProcessor>();
    auto second = std::make_unique<PluginProcessor>();
    // The listener uses the first instance's settings, yet its windows stay while the second
    // instance exists.
    PluginMouseListener listener (first->settings.get());

    listener.showAboutWindow();
    listener.showAboutWindow();
    ASSERT_EQ (aboutWindowsOnDesktop(), 2);

    first.reset();
    EXPECT_EQ (aboutWindowsOnDesktop(), 2) << "another instance still runs";

    second.reset();
    EXPECT_EQ (aboutWindowsOnDesktop(), 0);
    EXPECT_EQ (AboutWindowTracker::numOpenWindows(), 0);
}
