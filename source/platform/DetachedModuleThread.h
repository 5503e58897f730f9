#pragma once

#include <functional>

// Runs a function on a detached thread that keeps the module it belongs to
// (the plug-in's shared object or DLL, or the program) loaded until the
// function has returned and the thread has ended: a host may unload the
// plug-in while such a thread still waits in a network call, and its code
// stays in place until the thread is done with it. Everything the function
// uses must be owned by the function itself.
class DetachedModuleThread
{
public:
    // False when no thread could be started; the function is then not run.
    static bool start (std::function<void()> function);
};
