#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AboutUs;

// Keeps count of the open about windows and of the live effect instances of
// this module. When the last instance goes, or the module is unloaded, every
// about window is closed: none may outlive the code it runs in.
class AboutWindowTracker
{
public:
    static void windowOpened (AboutUs* window);
    static void windowClosed (AboutUs* window);
    static int numOpenWindows();

    // Closes every open about window. Message thread only.
    static void closeAll();

    // Held by every effect instance for its lifetime.
    class InstanceToken
    {
    public:
        InstanceToken();
        ~InstanceToken();

        InstanceToken (const InstanceToken&) = delete;
        InstanceToken& operator= (const InstanceToken&) = delete;
    };
};
