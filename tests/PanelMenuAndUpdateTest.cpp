/*
 * Tests the editor panel's update check and its right-click menu. The fixture holds `outside`, a
 * recorded surroundings object that the update checker talks to instead of the world, plus a
 * processor and a panel. Each update test points the checker at a local HTTP server that answers
 * with one fixed JSON reply. It then counts the requests the server saw and checks what `outside`
 * recorded as prompts, messages and opened downloads. Helpers find a showing AlertWindow among the
 * modal components and press one of its buttons while the message loop runs.
 */
#include <gtest/gtest.h>

#include "AboutWindowTracker.h"
#include "LoopbackHttpServer.h"
#include "MouseClicks.h"
#include "OpenPanel.h"
#include "PluginMouseListener.h"
#include "RecordedUpdateOutside.h"

#include <iterator>

namespace
{
    // Reply offering no update: opening a panel with it must neither prompt nor show a message.
    const std::string noUpdate = R"({"result":"ok","update":false,"path":""})";
    // Reply offering an update; its path joined to the recorded download site gives
    // offeredDownload, the only address any test expects to be opened.
    const std::string offeredUpdate = R"({"result":"ok","update":true,"path":"/downloads/kestrova-1.2.6.zip"})";
    const std::string offeredDownload = std::string (RecordedUpdateOutside::downloadSite) + "/downloads/kestrova-1.2.6.zip";

    // Walks the modal components from index 0 and returns the first AlertWindow, or nullptr when
    // none is up; tests use the nullptr to see that a box has closed.
    juce::AlertWindow* showingAlertWindow()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();

        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                return box;

        return nullptr;
    }

    // Clicks the box's button with this text and runs the message loop until
    // the box has closed (for at most two seconds).
    void press (juce::AlertWindow& box, const juce::String& buttonText)
    {
        // The SafePointer turns null once the box is deleted, which lets the loop below notice the
        // close without touching freed memory.
        juce::Component::SafePointer<juce::AlertWindow> stillThere (&box);

        // Every child button with matching text is clicked; if none matches, nothing is clicked
        // and the loop below runs all its rounds.
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                if (button->getButtonText() == buttonText)
                    button->triggerClick();

        // Bounded at 100 rounds of delivery, and it stops as soon as the box is gone.
        for (int i = 0; i < 100 && stillThere != nullptr; ++i)
            deliverPostedMessages();

        // One more round after the box has gone lets messages posted while it closed run before
        // the caller checks results.
        deliverPostedMessages();
    }
}

// The update check sees the recorded surroundings and a server of the test's
// own; the gate starts without a file, so the first panel asks.
class PanelMenuAndUpdate : public ::testing::Test
{
protected:
    // The panel goes before the processor because openPanel gave it the processor's components;
    // closing about windows and delivering messages keeps leftovers out of the next test.
    ~PanelMenuAndUpdate() override
    {
        panel.reset();
        processor.reset();
        AboutWindowTracker::closeAll();
        deliverPostedMessages();
    }

    // The click tests use this instead of a bare openPanel, so that clicks reach a panel that is
    // on the desktop and visible.
    void openOnDesktop()
    {
        panel = openPanel (*processor);
        panel->addToDesktop (0);
        panel->setVisible (true);
    }

    // Constructed before the processor, so the recorded surroundings are in place when the
    // processor and its first panel are made.
    RecordedUpdateOutside outside;
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
    std::unique_ptr<PluginEditor> panel;
};

TEST_F (PanelMenuAndUpdate, OpeningThePanelAsksTheUpdateServerOnlyOnceADay)
{
    LoopbackHttpServer server (noUpdate);
    outside.useServer (server.address());

    panel = openPanel (*processor);
    EXPECT_EQ (server.requestLines().size(), 1u);
    ASSERT_NE (panel->updateChecker, nullptr);

    // A second panel opened the same day must not reach the server again: the count stays at 1 and
    // nothing is prompted or told.
    panel.reset();
    panel = openPanel (*processor);
    EXPECT_EQ (server.requestLines().size(), 1u);
    EXPECT_EQ (outside.prompts, 0);
    EXPECT_TRUE (outside.messages.empty());
}

TEST_F (PanelMenuAndUpdate, AnOfferedUpdateIsPromptedWhileThePanelOpensAndOkOpensTheDownload)
{
    LoopbackHttpServer server (offeredUpdate);
    outside.useServer (server.address());

    int childrenWhenPrompted = -1;
    // Replaces the asking step with a lambda that counts the prompt, notes whether the meter has a
    // parent yet, and answers yes at once.
    UpdateChecker::environment().askToDownload = [&] (std::function<void (bool)> answer)
    {
        ++outside.prompts;
        // The meter gets a parent only when the panel adopts it, so 0 means the prompt came before
        // the constructor took its children.
        childrenWhenPrompted = processor->roundMeter->getParentComponent() != nullptr ? 1 : 0;
        answer (true);
    };

    panel = openPanel (*processor);
    EXPECT_EQ (outside.prompts, 1);
    EXPECT_EQ (childrenWhenPrompted, 0) << "the check runs before the panel takes its children";
    EXPECT_EQ (outside.opened, std::vector<std::string> { offeredDownload });
}

// The real box: the panel's constructor returns while it is up, its OK
// reaches the browser only while the panel that asked is still there, and its
// Cancel never does.
TEST_F (PanelMenuAndUpdate, TheUpdateBoxWaitsOutsideThePanelsConstructorAndOnlyOkWhileThePanelStaysOpensTheDownload)
{
    LoopbackHttpServer server (offeredUpdate);
    outside.useServer (server.address());
    // Restores the real asking step, so the prompt is a genuine AlertWindow left showing after the
    // constructor returns.
    UpdateChecker::environment().askToDownload = UpdateChecker::makeDefaultEnvironment().askToDownload;

    struct Case
    {
        const char* name;
        bool panelStays;
        const char* button;
        bool opens;
    };

    const Case cases[] = {
        { "OK, panel still open",                 true,  "OK",     true },
        { "OK, panel and processor deleted",      false, "OK",     false },
        { "Cancel, panel still open",             true,  "Cancel", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removing the gate file each round makes every panel ask the server again, which is why
        // the server ends with one request per case.
        removeAll (updateGateFile());
        outside.opened.clear();
        panel.reset();

        // The second case deletes the processor, so it is rebuilt before the next panel opens.
        if (processor == nullptr)
            processor = std::make_unique<PluginProcessor>();

        panel = openPanel (*processor);
        ASSERT_NE (processor->roundMeter->getParentComponent(), nullptr) << "the constructor ran to its end";

        auto* box = showingAlertWindow();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "Plug-in update available");
        EXPECT_TRUE (outside.opened.empty()) << "nothing opens before the answer";

        // Deleting panel and processor while the box is still up checks that a late OK reaches
        // nothing.
        if (! c.panelStays)
        {
            panel.reset();
            processor.reset();
        }

        press (*box, c.button);

        EXPECT_EQ (showingAlertWindow(), nullptr);
        EXPECT_EQ (outside.opened, c.opens ? std::vector<std::string> { offeredDownload } : std::vector<std::string>());
    }

    EXPECT_EQ (server.requestLines().size(), std::size (cases));
}

TEST_F (PanelMenuAndUpdate, ARightClickOnTheBackgroundOrAnyChildOpensTheMenuALeftClickDoesNot)
{
   #if JUCE_WINDOWS
    // Under Wine the menu window is not found for dismissal yet: still open.
    GTEST_SKIP() << "menu dismissal is not yet made to work under Wine";
   #endif

    openOnDesktop();
    MouseClicks mouse;

    // Panel coordinates of the background and four children; at each place a left click and then a
    // right click are made.
    const std::pair<const char*, juce::Point<float>> places[] = {
        { "background",    { 10.0f, 10.0f } },
        { "input knob",    { 106.0f, 124.0f } },
        { "bypass button", { 301.0f, 131.0f } },
        { "meter",         { 400.0f, 59.0f } },
        { "input label",   { 156.0f, 126.0f } },
    };

    for (const auto& [name, place] : places)
    {
        mouse.click (*panel, place, MouseClicks::left());
        // dismissMenu reports whether a menu was open and closes it, so false after a left click
        // means no menu appeared.
        EXPECT_FALSE (MouseClicks::dismissMenu()) << "left click on the " << name;

        mouse.click (*panel, place, MouseClicks::right());
        EXPECT_TRUE (MouseClicks::dismissMenu()) << "right click on the " << name;
    }

    EXPECT_EQ (AboutWindowTracker::numOpenWindows(), 0);
}

TEST_F (PanelMenuAndUpdate, SearchForUpdateFromThePanelsMenuAsksAtOnceAndTellsTheOutcome)
{
    LoopbackHttpServer server (noUpdate);
    outside.useServer (server.address());
    panel = openPanel (*processor);
    ASSERT_EQ (server.requestLines().size(), 1u);

    // Calls the menu's result handler directly with the update item, skipping the popup; the
    // search asks at once although the day's check already ran, giving a second request.
    PluginMouseListener::PopupMenuResult { panel->mouseListener.get() } (PluginMouseListener::searchForUpdateResult);

    EXPECT_EQ (server.requestLines().size(), 2u);
    EXPECT_EQ (outside.messages, std::vector<std::string> { "Kestrova 1.2.5 is up to date." });
}

TEST_F (PanelMenuAndUpdate, AMenuLeftOpenWhenThePanelClosesReachesNothing)
{
   #if JUCE_WINDOWS
    // Under Wine the menu window is not found for dismissal yet: still open.
    GTEST_SKIP() << "menu dismissal is not yet made to work under Wine";
   #endif

    openOnDesktop();
    // The handler is taken while the panel lives, so the calls below, made after the panel is
    // deleted, test that it reaches nothing.
    const PluginMouseListener::PopupMenuResult lateChoice { panel->mouseListener.get() };

    MouseClicks mouse;
    mouse.click (*panel, { 10.0f, 10.0f }, MouseClicks::right());
    panel.reset();

    EXPECT_TRUE (MouseClicks::dismissMenu());
    // Each menu choice delivered late must open no window, no download and no message.
    for (int choice : { PluginMouseListener::searchForUpdateResult, PluginMouseListener::aboutResult,
                        PluginMouseListener::websiteResult })
        lateChoice (choice);

    EXPECT_EQ (AboutWindowTracker::numOpenWindows(), 0);
    EXPECT_TRUE (outside.opened.empty());
    EXPECT_TRUE (outside.messages.empty());
}
