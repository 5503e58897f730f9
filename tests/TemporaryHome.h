#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
 #include <windows.h>
#endif

// The effect writes below the user's application-data and Documents folders,
// and below the system's configuration folder (the window-scale file common to
// all users, which a test running as root could otherwise write). Test programs
// run in a home folder of their own, with the system folder inside it, so that
// the real user's and the system's files are never touched. Call before the
// framework starts.
//
// On Windows the shell answers those folders from the user's profile whatever
// the environment says, so there the programs run only under Wine, whose whole
// user profile and system folders live in the throw-away Wine prefix of the
// test run.
inline void useTemporaryHome (const char* prefix)
{
   #if defined(_WIN32)
    (void) prefix;
    const auto ntdll = ::GetModuleHandleW (L"ntdll.dll");
    if (ntdll == nullptr || ::GetProcAddress (ntdll, "wine_get_version") == nullptr)
    {
        std::fputs ("These tests write to the user's application-data and Documents folders:\n"
                    "run them under Wine with a throw-away prefix (scripts/test-windows.sh).\n", stderr);
        std::exit (2);
    }
   #else
    std::string pattern = std::string ("/tmp/") + prefix + "-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();

    ::setenv ("HOME", pattern.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::setenv ("XDG_CONFIG_DIRS", (pattern + "/system-config").c_str(), 1);
   #endif
}
