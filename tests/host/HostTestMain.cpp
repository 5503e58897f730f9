#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <iostream>

#include "FrameworkAssertions.h"
#include "TemporaryHome.h"

namespace
{
    // Like every host, keep running through X protocol errors: the default
    // handler ends the process. A display without a window manager lacks atoms
    // that the framework's windows refer to.
    int logXError (Display*, XErrorEvent* error)
    {
        static int logged = 0;
        if (++logged <= 3)
            std::cerr << "X error " << static_cast<int> (error->error_code) << " in request "
                      << static_cast<int> (error->request_code) << " (further ones not shown)" << std::endl;
        return 0;
    }
}

int main (int argc, char** argv)
{
    useTemporaryHome ("kestrova-host-home");
    ::testing::InitGoogleTest (&argc, argv);
    ::XSetErrorHandler (logXError);
    const juce::ScopedJuceInitialiser_GUI juce;
    const FrameworkAssertions assertions;
    return RUN_ALL_TESTS();
}
