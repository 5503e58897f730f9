#pragma once

#include <cstdlib>
#include <string>

// The effect writes below the user's application-data and Documents folders,
// and below the system's configuration folder (the window-scale file common to
// all users, which a test running as root could otherwise write). Test programs
// run in a home folder of their own, with the system folder inside it, so that
// the real user's and the system's files are never touched. Call before the
// framework starts.
inline void useTemporaryHome (const char* prefix)
{
    std::string pattern = std::string ("/tmp/") + prefix + "-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();

    ::setenv ("HOME", pattern.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::setenv ("XDG_CONFIG_DIRS", (pattern + "/system-config").c_str(), 1);
}
