#pragma once

#if defined (__linux__) || defined (__FreeBSD__)
 #include <dlfcn.h>
#endif

// What every X11 host does before it shows a plug-in's window: Xlib set up for
// threads, and an X error handler that does not end the process. Plug-ins built
// on the framework install none of their own, and on a bare X server such as
// Xvfb (no window manager) its windows cause some harmless errors. Call at the
// start of main, before any display is opened. Xlib stays loaded for the whole
// run, as in any X11 host, so its caches stay reachable after the plug-ins'
// own handles are closed. Does nothing where there is no X11.
inline void prepareX11AsAHostDoes()
{
   #if defined (__linux__) || defined (__FreeBSD__)
    static void* const xlib = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);

    if (xlib == nullptr)
        return;

    using InitThreads = int (*)();
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto initThreads = reinterpret_cast<InitThreads> (::dlsym (xlib, "XInitThreads")))
        initThreads();

    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (::dlsym (xlib, "XSetErrorHandler")))
        setErrorHandler ([] (void*, void*) { return 0; });
   #endif
}
