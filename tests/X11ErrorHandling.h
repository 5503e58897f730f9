#pragma once

#include <juce_core/juce_core.h>

// The standalone shell and every host install an X error handler of their
// own; a bare test program has none, so Xlib's default one would end it at the
// first harmless error (a bare X server without window manager lacks atoms a
// window's properties name). Call before the framework opens the display.
inline void handleX11ErrorsAsTheStandaloneShellDoes()
{
   #if JUCE_LINUX || JUCE_BSD
    static juce::DynamicLibrary xlib;

    if (xlib.getNativeHandle() != nullptr || ! xlib.open ("libX11.so.6"))
        return;

    using InitThreads = int (*)();
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto initThreads = reinterpret_cast<InitThreads> (xlib.getFunction ("XInitThreads")))
        initThreads();

    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (xlib.getFunction ("XSetErrorHandler")))
        setErrorHandler ([] (void*, void*) { return 0; });
   #endif
}
