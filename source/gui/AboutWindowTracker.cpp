/*
 * Records the open about windows in a function-local list and counts live instance tokens in an
 * atomic. When the count falls to zero, or the module's static guard is destroyed, every recorded
 * window is deleted on the message thread. closeAll relies on each deletion calling windowClosed,
 * which shrinks the list.
 */
#include "AboutWindowTracker.h"

#include "AboutUs.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{
    std::vector<AboutUs*>& openWindows()
    {
        static std::vector<AboutUs*> windows;
        return windows;
    }

    std::atomic<int> liveInstances { 0 };

    void closeAllOnMessageThread()
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        // With no message manager there is no thread to delete the windows on, so they are left.
        if (messageManager == nullptr)
            return;

        if (messageManager->isThisTheMessageThread())
            AboutWindowTracker::closeAll();
        else
            juce::MessageManager::callAsync ([]
            {
                // Checked again when the posted call runs: a token made after this call was posted
                // keeps the windows open.
                if (liveInstances.load() == 0)
                    AboutWindowTracker::closeAll();
            });
    }

    // Closes what is still open when the module itself is unloaded.
    struct ModuleUnloadGuard
    {
        // The list is made first, so that it is destroyed after the guard.
        ModuleUnloadGuard() { openWindows(); }

        ~ModuleUnloadGuard()
        {
            auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

            if (! openWindows().empty() && messageManager != nullptr && messageManager->isThisTheMessageThread())
                AboutWindowTracker::closeAll();
        }
    };

    ModuleUnloadGuard moduleUnloadGuard;
}

void AboutWindowTracker::windowOpened (AboutUs* window)
{
    openWindows().push_back (window);
}

void AboutWindowTracker::windowClosed (AboutUs* window)
{
    auto& windows = openWindows();
    windows.erase (std::remove (windows.begin(), windows.end(), window), windows.end());
}

int AboutWindowTracker::numOpenWindows()
{
    return (int) openWindows().size();
}

void AboutWindowTracker::closeAll()
{
    // Each deletion removes its window from the list.
    while (! openWindows().empty())
        delete openWindows().back();
}

AboutWindowTracker::InstanceToken::InstanceToken()
{
    ++liveInstances;
}

AboutWindowTracker::InstanceToken::~InstanceToken()
{
    // The decrement and the test are one atomic step, so only the token that brings the count to
    // zero closes the windows.
    if (--liveInstances == 0)
        closeAllOnMessageThread();
}
