#include "DetachedModuleThread.h"

#include <memory>
#include <utility>

#if defined (_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
 #include <pthread.h>
#endif

namespace
{
    struct ThreadStart
    {
        std::function<void()> function;
        void* module = nullptr;   // the reference the thread releases as it ends; null: none needed
    };

    // Runs the function and destroys everything the thread owns, so that
    // nothing of this module is used after it returns.
    void runAndRelease (ThreadStart* start)
    {
        std::unique_ptr<ThreadStart> owned (start);

        try
        {
            owned->function();
        }
        catch (...)
        {
        }

        owned->function = nullptr;
    }

   #if defined (_WIN32)
    DWORD WINAPI threadMain (LPVOID argument)
    {
        auto* start = static_cast<ThreadStart*> (argument);
        const auto module = static_cast<HMODULE> (start->module);
        runAndRelease (start);

        // Drops the reference and ends the thread without returning into
        // code that the release may have unloaded.
        if (module != nullptr)
            FreeLibraryAndExitThread (module, 0);

        return 0;
    }

    void* referenceOwnModule()
    {
        HMODULE module = nullptr;
        if (! GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                  reinterpret_cast<LPCWSTR> (&threadMain), &module))
            return nullptr;

        // The program itself is never unloaded.
        if (module == GetModuleHandleW (nullptr))
        {
            FreeLibrary (module);
            return nullptr;
        }

        return module;
    }

    void releaseModule (void* module)
    {
        if (module != nullptr)
            FreeLibrary (static_cast<HMODULE> (module));
    }

    bool startThread (ThreadStart* start)
    {
        const HANDLE thread = CreateThread (nullptr, 0, threadMain, start, 0, nullptr);
        if (thread == nullptr)
            return false;

        CloseHandle (thread);
        return true;
    }
   #else
    // The thread's module reference is released by the C library after the
    // thread's function has returned and its thread-local objects are gone:
    // dlclose itself is the destructor of a thread-specific value, so no code
    // of this module runs once the reference is dropped.
    struct ModuleReleaseKey
    {
        ModuleReleaseKey()
        {
            // dlclose takes one pointer; its result is of no use here.
            const auto release = reinterpret_cast<void (*) (void*)> (reinterpret_cast<void (*)()> (&::dlclose));
            valid = ::pthread_key_create (&key, release) == 0;
        }

        // Runs when the module is unloaded: no thread holds a reference then,
        // or the one dropping the last reference has already had its value
        // taken. At process exit threads still running keep theirs.
        ~ModuleReleaseKey()
        {
            if (valid)
                ::pthread_key_delete (key);
        }

        pthread_key_t key {};
        bool valid = false;
    };

    ModuleReleaseKey& moduleReleaseKey()
    {
        static ModuleReleaseKey releaseKey;
        return releaseKey;
    }

    void* threadMain (void* argument)
    {
        auto* start = static_cast<ThreadStart*> (argument);

        if (start->module != nullptr)
            ::pthread_setspecific (moduleReleaseKey().key, start->module);

        runAndRelease (start);
        return nullptr;
    }

    // A new reference on the shared object this code is in; null for the
    // program itself, which is never unloaded.
    void* referenceOwnModule()
    {
        Dl_info info {};
        if (::dladdr (reinterpret_cast<void*> (&threadMain), &info) == 0 || info.dli_fname == nullptr)
            return nullptr;

        return ::dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }

    void releaseModule (void* module)
    {
        if (module != nullptr)
            ::dlclose (module);
    }

    bool startThread (ThreadStart* start)
    {
        if (start->module != nullptr && ! moduleReleaseKey().valid)
            return false;

        pthread_attr_t attributes;
        if (::pthread_attr_init (&attributes) != 0)
            return false;

        ::pthread_attr_setdetachstate (&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        const bool started = ::pthread_create (&thread, &attributes, threadMain, start) == 0;
        ::pthread_attr_destroy (&attributes);
        return started;
    }
   #endif
}

bool DetachedModuleThread::start (std::function<void()> function)
{
    auto threadStart = std::make_unique<ThreadStart>();
    threadStart->function = std::move (function);

    // Taken here, while the caller keeps the module loaded, so that there is
    // no moment at which the new thread runs in a module it holds nothing on.
    threadStart->module = referenceOwnModule();
    void* const module = threadStart->module;

    if (! startThread (threadStart.get()))
    {
        releaseModule (module);
        return false;
    }

    threadStart.release();
    return true;
}
