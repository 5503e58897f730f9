#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if ! defined(_WIN32)
 #include <dlfcn.h>
#endif

#include "TemporaryHome.h"

namespace
{
    // Hosts install an X error handler of their own. Without one, Xlib's
    // default handler ends the process at the first error a window causes,
    // and on a bare X server such as Xvfb (no window manager) the framework's
    // windows cause some harmless ones. Must run before a display is opened.
    void tolerateXErrors()
    {
       #if ! defined(_WIN32) // Windows programs draw without X.
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto* setHandler = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });
       #endif
    }
}

int main (int argc, char** argv)
{
    useTemporaryHome ("kestrova-host-home");
    tolerateXErrors();
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
